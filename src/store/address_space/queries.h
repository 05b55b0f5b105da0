// Recursive queries over the address space: ancestors, descendants,
// neighbours, full paths, descent tests and listing by ids. Siblings are
// ordered by creation time; those created in the same second by number.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::address_space {

// The ancestors of `cursor_id` up to `depth` levels up, farthest first and
// the parent last; the address itself is not included. `depth` <= 0 or an id
// with no row gives an empty list.
Result<std::vector<AddressSpaceRecord>> FindParentsUntil(const dbutils::Tx& tx, std::string_view cursor_id, int64_t depth);

// The address `cursor_id` followed by its descendants down to `depth` levels,
// ordered by level, then within a level by creation time (and number)
// ascending, or both descending when `desc` is true; children of different
// parents are interleaved. `depth` <= 0 gives the address alone; an id with no
// row gives an empty list. Each address appears at most once, even when
// corrupted parent links lead back to `cursor_id`. Logs "Using descending
// order." at trace level when `desc` is true.
Result<std::vector<AddressSpaceRecord>> FindChildrenUntil(const dbutils::Tx& tx, std::string_view cursor_id, int64_t depth,
                                                          bool desc);

// The address `cursor_id` and all of its descendants, ordered as by
// FindChildrenUntil ascending. Terminates on corrupted parent links: each
// address appears at most once (a downward walk can only repeat by coming
// back to `cursor_id`, which is never visited twice).
Result<std::vector<AddressSpaceRecord>> FindAllChildren(const dbutils::Tx& tx, std::string_view cursor_id);

// The neighbours of an address for moving past it. Each is std::nullopt when
// there is none.
struct PreviousAndNext {
  std::optional<ThinAddress> previous;  // the earlier sibling, else the parent
  std::optional<ThinAddress> next;      // the later sibling, else the earliest child
  std::optional<ThinAddress> current;   // the address itself
};

// Siblings are numbered from 1 in creation order (RowNum); the parent and the
// child that stand in for a missing sibling carry RowNum 0. A top-level
// namespace has no parent. An id with no row gives all three std::nullopt.
// Errors: database errors; "no addresses found" if the sibling query returns
// neighbours without the address itself.
Result<PreviousAndNext> GetPreviousAndNext(const dbutils::Tx& tx, std::string_view cursor_id);

// The full path of `id`: the labels (alias, or the number when the alias is
// empty) from the top-level namespace down to `id`, joined with "/", e.g.
// "you/proj/7". On corrupted links that form a cycle, each address appears
// once and the path starts at the last address before the cycle closes.
// No such address: NoRows.
Result<Path> GetFullPath(const dbutils::Tx& tx, std::string_view id);

// The Path of each of `ids`, in their order, read with one prepared
// statement. Errors: an id that does not exist (NoRows); database errors.
Result<std::vector<std::string>> GetFullPaths(const dbutils::Tx& tx,
                                              const std::vector<std::string_view>& ids);

// True when `comp_id` lies strictly below `id`; false for `id` == `comp_id`
// and for ids with no row. Terminates on corrupted links that form a cycle.
Result<bool> IsChildOfAddress(const dbutils::Tx& tx, std::string_view id, std::string_view comp_id);

// The rows whose parent is `parent_id` (the top-level namespaces for ""),
// by number.
Result<std::vector<AddressSpaceRecord>> ListChildren(const dbutils::Tx& tx, std::string_view parent_id);

// The rows whose id is in `ids`, in no particular order; ids without a row are
// absent and repeated ids give one row. The ids are bound as one parameter.
// Errors: an id that is not valid UTF-8; database errors.
Result<std::vector<AddressSpaceRecord>> ListAddresses(const dbutils::Tx& tx, const std::vector<std::string>& ids);

}  // namespace vintu::store::address_space
