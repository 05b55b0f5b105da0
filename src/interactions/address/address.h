// Resolving typed addresses against the address space, and deleting
// addresses with or without their subtrees (with where the cursor goes next).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/address_parser.h"
#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::interactions::address {

// Walks `locations` from `cursor_id` (the empty id is the top of the address
// space): an alias step looks the alias up among the current address's
// children, a number step the number; "." stays and ".." goes to the parent.
// Returns the id reached after the last step. Errors: the first step that
// names nothing (NoRows) or a database error.
Result<std::string> FindUsingPath(localdb::Db& db, std::string_view cursor_id,
                                  const std::vector<parsers::StringOrInt>& locations);
Result<std::string> FindChildUsingPath(localdb::Db& db, std::string_view cursor_id,
                                       const std::vector<parsers::StringOrInt>& locations);

// The id named by the typed address `url` from the cursor id `cursor`: "*"
// is the cursor itself; an absolute address resolves from the top, a
// relative one from the cursor. Errors as FindUsingPath.
Result<std::string> ParseAndFindAddress(localdb::Db& db, std::string_view cursor, std::string_view url);

// Deletes the address row of `cur`, then its item row.
Result<> SimpleDelete(localdb::Db& db, const ThinAddress& cur);

// True for every existing address (the lookup includes the address itself),
// false for an id without a row. On error appends "Could not find children:
// {}" and a line end to `trace` (for the command to print) and returns the
// error.
Result<bool> HasChildren(localdb::Db& db, std::string_view address_id, std::string& trace);

// Deletes `selected_id` and hands its children to its parent; returns the
// address the cursor should move to: the cursor itself when the deleted
// address lay below it, else the next address, else the previous one. The
// top-level namespace that comes first in creation order is never deleted
// (it is returned unchanged). The reads that decide and the writes are one
// transaction. What HasChildren appends goes to `trace`.
Result<std::optional<ThinAddress>> DeleteAddressNonRecursive(localdb::Db& db, std::string_view cursor_id,
                                                             std::string_view selected_id,
                                                             std::string& trace);

// Deletes `id` with its whole subtree; returns the cursor when the deleted
// address lay below it, else the previous address. The first top-level
// namespace is never deleted. The reads that decide and the writes are one
// transaction: on error nothing is deleted.
Result<std::optional<ThinAddress>> DeleteRecursive(localdb::Db& db, std::string_view cursor_id,
                                                   std::string_view id);

// The address row `id`, or NoRows.
Result<AddressSpaceRecord> GetAddress(localdb::Db& db, std::string_view id);

// A ThinAddress holding only `id`.
ThinAddress NewThinAddress(std::string_view id);

}  // namespace vintu::interactions::address
