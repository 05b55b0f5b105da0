// The user's cursor: the address commands act on when none is given.
#pragma once

#include <string>
#include <string_view>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::interactions::cursor {

// The address id the cursor "user" points at. Errors: the store's (NoRows
// when the cursor is missing).
Result<std::string> Current(localdb::Db& db);

// Points the cursor "user" at `address_id`, in a transaction of its own.
Result<> MoveTo(localdb::Db& db, std::string_view address_id);

// The full textual path of `address_id` ("you/1/project"). Errors: the
// store's.
Result<Path> FullPath(localdb::Db& db, std::string_view address_id);

}  // namespace vintu::interactions::cursor
