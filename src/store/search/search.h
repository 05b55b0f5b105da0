// The word-search index over the items' titles, aliases, tags and
// descriptions (the FTS5 table "search", kept current by the schema's
// triggers), and the filters a search combines with it.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/search_match.h"

namespace vintu::store::search {


// The items under the top-level namespace "you" that match the FTS5 query
// `words` (bound as a parameter) and `filters`, best first (FTS5 rank).
// Errors: a query FTS5 cannot parse (IsInvalidInput, with SQLite's text);
// database errors.
Result<std::vector<SearchMatch>> FindWords(const dbutils::Tx& tx, const std::string& words,
                                     const SearchFilters& filters);

// The items under "you" (or under filters.UnderId) that pass `filters`, in
// tree order: depth first, siblings by creation time, then number.
Result<std::vector<SearchMatch>> FindFiltered(const dbutils::Tx& tx, const SearchFilters& filters);

// The ids of the items whose newest row passes the filters other than
// UnderId, at most `cap` of them, in no particular order.
Result<std::vector<std::string>> ListPassing(const dbutils::Tx& tx, const SearchFilters& filters,
                                             int64_t cap);

// What FindFiltered gives when `ids` are the items that pass the filters
// (ListPassing), found from them instead of by walking the tree: each is
// placed by walking up to the root. Its cost follows the number of ids, not
// the tree's size.
Result<std::vector<SearchMatch>> FindAmong(const dbutils::Tx& tx, const SearchFilters& filters,
                                           const std::vector<std::string>& ids);

// How many items the index holds differently from the tables (missing,
// stale or left over).
Result<int64_t> CountStaleRows(const dbutils::Tx& tx);

// FTS5's own check of the index against its stored rows; an error (SQLite's
// text) when it finds the index damaged.
Result<> CheckIndex(const dbutils::WriteTx& tx);

// Rebuilds the index structure from its stored rows (FTS5 'rebuild').
Result<> RebuildIndex(const dbutils::WriteTx& tx);

// Deletes every row of the index.
Result<> ClearIndex(const dbutils::WriteTx& tx);

// Indexes the items whose addresses are numbered above `number`, from the
// tables, in one statement: for items written while the triggers were off
// (dbutils::TriggersOff). REQUIRES: none of them is indexed.
Result<> IndexNumberedAbove(const dbutils::WriteTx& tx, int64_t number);

// Indexes every item from the tables. REQUIRES: an empty index.
Result<> FillIndex(const dbutils::WriteTx& tx);

}  // namespace vintu::store::search
