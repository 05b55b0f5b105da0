// Word search over the items: the index's matches with their full paths,
// read in one read transaction.
#pragma once

#include <string>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/search_match.h"

namespace vintu::interactions::find {

// The items under "you" matching the FTS5 query `words` and `filters`, best
// first; with `words` empty, every item passing `filters`, in tree order.
// Each carries its full path (store::address_space::GetFullPath). Errors: a
// query FTS5 cannot parse (IsInvalidInput, with SQLite's text); database
// errors.
Result<std::vector<SearchMatch>> Find(localdb::Db& db, const std::string& words,
                                      const SearchFilters& filters);

}  // namespace vintu::interactions::find
