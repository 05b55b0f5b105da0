// The address space: the tree of numbered, optionally aliased addresses, and
// the named cursors that point into it. Every operation is one statement.
// The recursive queries over the tree are in queries.h.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::address_space {

inline constexpr char kUserCursor[] = "user";

// --- Cursors -----------------------------------------------------------------

// The address id the cursor `c_type` points at. No such cursor: NoRows, not
// logged. Other failures log "Could not load cursor" at error level.
Result<std::string> LoadCursor(const dbutils::Tx& tx, std::string_view c_type);

// How many rows the cursor table holds for `c_type`, counted by reading the
// table itself, not its index: a damaged index cannot hide a row from it.
Result<int64_t> CountCursorRows(const dbutils::Tx& tx, std::string_view c_type);

// Whether the address space holds any row at all.
Result<bool> AnyAddress(const dbutils::Tx& tx);

// Inserts the cursor row (c_type, cursor_id). A second cursor of the same
// type fails with the database's constraint error. Logs a warning when the
// insert affects no row.
Result<> InitCursor(const dbutils::WriteTx& tx, std::string_view cursor_id, std::string_view c_type);

// Points the cursor `c_type` at `cursor_id` (not validated). A missing cursor
// logs "no rows were affected when updating cursor" at warning level and is
// not an error.
Result<> UpdateCursor(const dbutils::WriteTx& tx, std::string_view cursor_id, std::string_view c_type);

// --- Creating addresses --------------------------------------------------------

// Inserts `address` and returns it completed: a new UUID when Id is empty;
// for a child, TlnId-in-the-row is the parent's tln_id and NumericId is the
// assigned number; for a top-level namespace, TlnId is set to Id and
// NumericId keeps the caller's value although the row gets the next number.
// Errors: the parent does not exist (NoRows, nothing inserted); insert errors.
Result<AddressSpaceRecord> CreateAddress(const dbutils::WriteTx& tx, AddressSpaceRecord address);

// Inserts `addresses` as child addresses, many to a statement, in the order
// given, so that their numbers increase in that order.
// Each record's Id, ParentId, TlnId, ObjectType, ObjectId, Alias and Special
// are written as they are; both times are now. Errors: a duplicate id
// (UNIQUE constraint); database errors. REQUIRES: every ParentId set.
Result<> CreateAddresses(const dbutils::WriteTx& tx,
                         const std::vector<AddressSpaceRecord>& addresses);

// The highest number an address has had: every address created from now on
// is numbered above it.
Result<int64_t> LastNumber(const dbutils::Tx& tx);

// CreateAddress, returning the record's NumericId (0 for a top-level namespace).
Result<int64_t> CreateAddressId(const dbutils::WriteTx& tx, AddressSpaceRecord address);

// The tln_id of the row `id`, or NoRows.
Result<std::string> GetTopLevelNamespaceFromId(const dbutils::Tx& tx, std::string_view id);

// --- Single addresses ----------------------------------------------------------

// Returns the id of the child of `parent_id` whose alias is `alias`, or whose
// number is `number` when `alias` is empty. ".." gives the parent of
// `parent_id` (empty at the top level; NoRows when `parent_id` names no row,
// the empty id included) and "." gives `parent_id` itself without a lookup.
// An empty `parent_id` searches the top-level namespaces. When siblings share
// an alias, the lowest number wins. No match: NoRows. Logs "Parent address:
// <id>" at debug level when `parent_id` is not empty.
Result<std::string> Find(const dbutils::Tx& tx, std::string_view alias, int64_t number, std::string_view parent_id);

// The parent_id of the row `cursor_id` (empty for a top-level namespace), or
// NoRows.
Result<std::string> GetParent(const dbutils::Tx& tx, std::string_view cursor_id);

// The earliest-created child of `id` (RowNum 0); among children created in
// the same second, the lowest number. A leaf gives std::nullopt.
Result<std::optional<ThinAddress>> GetImmediateChild(const dbutils::Tx& tx, std::string_view id);

// The whole row `id`, or NoRows.
Result<AddressSpaceRecord> GetAddress(const dbutils::Tx& tx, std::string_view id);

// The row `id` reduced to its links (RowNum 0); std::nullopt, not an error,
// when there is no such row.
Result<std::optional<ThinAddress>> GetThinAddress(const dbutils::Tx& tx, std::string_view id);

// Deletes the row `addr.Id`; a missing row is not an error. Children keep
// their parent_id, which then names no row: move them first
// (MoveChildrenToParent) or delete them.
Result<> DeleteAddress(const dbutils::WriteTx& tx, const ThinAddress& addr);

// DeleteAddress of every id in `ids`, in one statement.
Result<> DeleteAddresses(const dbutils::WriteTx& tx, const std::vector<std::string>& ids);

// Makes every child of `addr.Id` a child of `addr.ParentId`. Their tln_id is
// unchanged; the item rows are moved by store::tree::MoveChildrenToParent.
Result<> MoveChildrenToParent(const dbutils::WriteTx& tx, const ThinAddress& addr);

// Sets the parent_id of the row `id` to `parent_id` (its children follow);
// number, alias and tln_id are unchanged. A missing row is not an error.
Result<> SetParent(const dbutils::WriteTx& tx, std::string_view id, std::string_view parent_id);

// Sets the alias of the row `id`. A missing row is not an error.
Result<> SetAlias(const dbutils::WriteTx& tx, std::string_view id, std::string_view alias);

}  // namespace vintu::store::address_space
