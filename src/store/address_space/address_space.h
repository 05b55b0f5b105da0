// The address space: the tree of numbered, optionally aliased addresses, and
// the named cursors that point into it. Every operation is one statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "types/error.h"
#include "types/types.h"

namespace vintu::store::address_space {

inline constexpr char kUserCursor[] = "user";

// --- Cursors -----------------------------------------------------------------

// The address id the cursor `c_type` points at. No such cursor: NoRows, not
// logged. Other failures log "Could not load cursor" at error level.
Result<std::string> LoadCursor(std::string_view c_type);

// Inserts the cursor row (c_type, cursor_id). A second cursor of the same
// type fails with the database's constraint error. Logs a warning when the
// insert affects no row.
Result<> InitCursor(std::string_view cursor_id, std::string_view c_type);

// Points the cursor `c_type` at `cursor_id` (not validated). A missing cursor
// logs "no rows were affected when updating cursor" at warning level and is
// not an error.
Result<> UpdateCursor(std::string_view cursor_id, std::string_view c_type);

// --- Creating addresses --------------------------------------------------------

// Inserts `address` and returns it completed: a new UUID when Id is empty;
// for a child, TlnId-in-the-row is the parent's tln_id and NumericId is the
// assigned number; for a top-level namespace, TlnId is set to Id and
// NumericId keeps the caller's value although the row gets the next number.
// Errors: the parent does not exist (NoRows, nothing inserted); insert errors.
Result<AddressSpaceRecord> CreateAddress(AddressSpaceRecord address);

// CreateAddress, returning the record's NumericId (0 for a top-level namespace).
Result<int64_t> CreateAddressId(AddressSpaceRecord address);

// The tln_id of the row `id`, or NoRows.
Result<std::string> GetTopLevelNamespaceFromId(std::string_view id);

}  // namespace vintu::store::address_space
