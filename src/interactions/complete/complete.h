// Shell completion of addresses: what can follow a partly typed address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"

namespace vintu::interactions::complete {

// The addresses that complete `typed` from the "user" cursor. The part up to
// its last "/" names a directory (resolved like any address: from the top
// when absolute, else from the cursor); each child of it gives the directory
// part followed by the child's number, and by its alias when it has one,
// where that starts with the rest of `typed`. Aliases that cannot be typed as
// one path step (empty, holding "/", whitespace or control characters, or
// reading as a number) are left out. In the order of the children's numbers.
// Reads in one read transaction and writes nothing. Errors: the directory
// part names nothing (NoRows); store errors.
Result<std::vector<std::string>> CompleteAddress(localdb::Db& db, std::string_view typed);

// CompleteAddress on the existing database file `path`, opened read-only for
// this call: nothing is created, upgraded or written. Errors: the file
// cannot be opened; those of CompleteAddress.
Result<std::vector<std::string>> CompleteInFile(const std::string& path, std::string_view typed);

}  // namespace vintu::interactions::complete
