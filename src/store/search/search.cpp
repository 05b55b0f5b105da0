#include "store/search/search.h"

#include <string_view>

#include "dbutils/json_array.h"
#include "dbutils/query.h"

namespace vintu::store::search {
namespace {

// Every statement takes the same parameters, named in this order so that
// they bind by position: $1 the root (an address id, or '' for "you"), $2
// done (-1 either, 1 done, 0 not done), $3 the tag ('' any), $4 queued only,
// $5 over only, $6 the FTS5 query ('' none), $7 the limit. The root row is
// "you" when $1 is ''.
constexpr char kParamsSql[] =
    "WITH RECURSIVE p(root, done, tag, queued, over, words, lim) AS ("
    " SELECT IFNULL(NULLIF($1, ''), (SELECT id FROM address_space WHERE "
    "parent_id = ''"
    "  AND alias = 'you' ORDER BY numeric_id LIMIT 1)), $2, $3, $4, $5, $6, "
    "$7),"
    " queued(id) AS (SELECT e.object_id FROM address_space e WHERE "
    "e.object_type = 'ref'"
    "  AND e.parent_id IN (SELECT id FROM address_space WHERE alias = 'your_q' "
    "AND object_id != ''))";

// The filters; `t` is the item row, `a` its address.
constexpr char kFilterSql[] =
    " ((SELECT done FROM p) < 0 OR (t.status = 'Done') = (SELECT done FROM p))"
    " AND ((SELECT tag FROM p) = '' OR t.tag = (SELECT tag FROM p) COLLATE "
    "NOCASE)"
    " AND (NOT (SELECT queued FROM p) OR a.id IN (SELECT id FROM queued))"
    " AND (NOT (SELECT over FROM p)"
    "  OR (IFNULL(t.estimate, 0) > 0 AND IFNULL(t.logged, 0) > t.estimate))";

constexpr char kColumnsSql[] =
    " t.status,"
    " EXISTS (SELECT 1 FROM intervals i WHERE i.id = a.id AND "
    "i.opening_interval IS NOT NULL"
    "  AND i.opening_interval <> -62135596800"
    "  AND (i.closing_interval IS NULL OR i.closing_interval = -62135596800)),"
    " a.id IN (SELECT id FROM queued)";

// The matches best first (rank, then number), read as the statement needs
// them: each passes the filters and has the root among its ancestors (the
// walk up from it by parent links; UNION ends the walk on any data), until
// the limit. The cost follows the rows read, not the number of matches
// (beyond FTS5 ranking them). LIMIT -1 keeps the ORDER BY of the subquery,
// which SQLite may drop in a join otherwise, CROSS JOIN keeps the matches
// the outer loop, and NOT MATERIALIZED has them read as they are sorted
// instead of copied into a table first. Then one more pass over the matches, unranked
// (cheap), marks the titles of the rows kept alone: CROSS JOIN keeps the
// index the outer loop (run once per row kept, a prefix query would be
// expanded each time), and the IN test (kept from the index by the +) reads
// `top` once into a lookup table instead of scanning it for every match.
const std::string& findWordsSql() {
  static const std::string sql =
      std::string(kParamsSql) +
      ", ranked(n, r) AS NOT MATERIALIZED (SELECT rowid, rank FROM search"
      "  WHERE search MATCH (SELECT words FROM p) ORDER BY rank, rowid LIMIT -1),"
      " top(n, r, id) AS (SELECT ranked.n, ranked.r, a.id"
      "  FROM ranked CROSS JOIN address_space a ON a.numeric_id = ranked.n"
      "  CROSS JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      "  WHERE" +
      kFilterSql +
      "  AND EXISTS (WITH RECURSIVE up(id) AS (SELECT a.parent_id"
      "   UNION SELECT u.parent_id FROM address_space u JOIN up ON u.id = up.id"
      "   WHERE up.id <> (SELECT root FROM p))"
      "   SELECT 1 FROM up WHERE id = (SELECT root FROM p))"
      "  LIMIT (SELECT lim FROM p))"
      " SELECT top.id, highlight(search, 0, char(1), char(2))," +
      kColumnsSql +
      " FROM search CROSS JOIN top ON top.n = search.rowid JOIN address_space a ON a.id = top.id"
      " JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE search MATCH (SELECT words FROM p) AND +search.rowid IN (SELECT n FROM top)"
      " ORDER BY top.r, top.n";
  return sql;
}

// The piece of an item's tree-order key that its address `a` adds: the keys
// of siblings sort by creation time, then by number, and an item's key is
// its ancestors' pieces below the root followed by its own. Both ways of a
// filter-only find build it, so both give the same order.
constexpr char kKeyPieceSql[] =
    "printf('%020d:%020d/', a.created_at + 100000000000, a.numeric_id)";

// The walk down from the root in tree order (depth first, siblings by
// creation time, then number): its queue is ordered by a key that sorts in
// that order, so the rows come out in it and the walk stops once the limit
// is reached. LIMIT -1 keeps the walk's ORDER BY, which SQLite may drop in a
// join otherwise, and CROSS JOIN keeps the walk the outer loop. UNION ends
// the walk on any data.
const std::string& findFilteredSql() {
  static const std::string sql =
      std::string(kParamsSql) +
      ", walk(id, key) AS (SELECT root, '' FROM p"
      " UNION"
      " SELECT a.id, w.key || " +
      kKeyPieceSql +
      "  FROM address_space a JOIN walk w ON a.parent_id = w.id"
      "  WHERE length(w.key) < 400000 ORDER BY 2 LIMIT -1)"
      " SELECT a.id, IFNULL(t.title, '')," +
      kColumnsSql +
      " FROM walk w CROSS JOIN address_space a ON a.id = w.id"
      " CROSS JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE w.key <> '' AND" +
      kFilterSql + " LIMIT (SELECT lim FROM p)";
  return sql;
}

// kFilterSql on an item row alone: its id stands for its address's, so the
// rows are tested without a lookup of their addresses.
const std::string& itemRowFilterSql() {
  static const std::string sql = [] {
    std::string filter = kFilterSql;
    const std::string_view address_id = "a.id IN";
    filter.replace(filter.find(address_id), address_id.size(), "t.id IN");
    return filter;
  }();
  return sql;
}

// The items of the JSON array $8 that lie below the root, in tree order:
// each is placed by walking up its parent links to the root, building the
// key the walk down would give it; the walk ends at an address seen before,
// so it ends on any data. Items not below the root (or without an address)
// never reach it and are left out. Then the keys are sorted.
const std::string& findAmongSql() {
  static const std::string sql =
      std::string(kParamsSql) +
      ", up(id, node, key, seen) AS (SELECT value, value, '', '/' || value || '/'"
      "  FROM json_each($8)"
      " UNION ALL"
      " SELECT up.id, a.parent_id,"
      "  " +
      kKeyPieceSql +
      " || up.key,"
      "  up.seen || a.parent_id || '/'"
      "  FROM up JOIN address_space a ON a.id = up.node"
      "  WHERE up.node <> (SELECT root FROM p) AND length(up.key) < 400000"
      "  AND instr(up.seen, '/' || a.parent_id || '/') = 0)"
      " SELECT a.id, IFNULL(t.title, '')," +
      kColumnsSql +
      " FROM up CROSS JOIN address_space a ON a.id = up.id"
      " CROSS JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE up.node = (SELECT root FROM p) AND up.key <> ''"
      " ORDER BY up.key LIMIT (SELECT lim FROM p)";
  return sql;
}

// The ids of the items whose newest row passes the filters other than the
// root, in one pass over the item rows (the filters first, then whether the
// row is its item's newest), up to $8.
const std::string& listPassingSql() {
  static const std::string sql = std::string(kParamsSql) +
                                 " SELECT t.id FROM tree t WHERE" + itemRowFilterSql() +
                                 "  AND t.rowid = (SELECT max(rowid) FROM tree WHERE id = t.id)"
                                 " LIMIT $8";
  return sql;
}

constexpr char kCountStaleSql[] =
    "SELECT (SELECT count(*) FROM (SELECT numeric_id, title, alias, tag, body "
    "FROM search_rows"
    "  EXCEPT SELECT rowid, title, alias, tag, body FROM search))"
    " + (SELECT count(*) FROM (SELECT rowid, title, alias, tag, body FROM "
    "search"
    "  EXCEPT SELECT numeric_id, title, alias, tag, body FROM search_rows))";
constexpr char kCheckIndexSql[] = "INSERT INTO search (search) VALUES ('integrity-check')";
constexpr char kRebuildIndexSql[] = "INSERT INTO search (search) VALUES ('rebuild')";
constexpr char kClearIndexSql[] = "DELETE FROM search";
constexpr char kFillIndexSql[] =
    "INSERT INTO search (rowid, title, alias, tag, body)"
    " SELECT numeric_id, title, alias, tag, body FROM search_rows";

constexpr char kIndexNumberedAboveSql[] =
    "INSERT INTO search (rowid, title, alias, tag, body)"
    " SELECT numeric_id, title, alias, tag, body FROM search_rows WHERE numeric_id > $1";

SearchMatch readMatch(const dbutils::Statement& stmt) {
  SearchMatch m;
  m.Id = dbutils::GetString(stmt, 0);
  m.MarkedTitle = dbutils::GetString(stmt, 1);
  m.Status = ParseStatus(dbutils::GetText(stmt, 2));
  m.TimerOpen = dbutils::GetInt(stmt, 3) != 0;
  m.Queued = dbutils::GetInt(stmt, 4) != 0;
  return m;
}

// Runs `sql` with `filters` as $1..$5 and $7, `words` as $6.
Result<std::vector<SearchMatch>> find(const dbutils::Tx& tx, const std::string& sql,
                                      const std::string& words, const SearchFilters& f) {
  const int64_t done = f.Done ? (*f.Done ? 1 : 0) : -1;
  return dbutils::QueryAll(tx, sql, readMatch, f.UnderId.value_or(""), done, f.Tag.value_or(""),
                           f.Queued ? 1 : 0, f.Over ? 1 : 0, words, f.Limit);
}

// FTS5 reports a query it cannot parse with these texts.
bool isQueryError(std::string_view text) {
  return text.starts_with("fts5: ") || text.find("unterminated string") != std::string_view::npos ||
         text.starts_with("no such column") ||
         text.find("unknown special query") != std::string_view::npos;
}

}  // namespace

Result<std::vector<SearchMatch>> FindWords(const dbutils::Tx& tx, const std::string& words,
                                           const SearchFilters& filters) {
  auto found = find(tx, findWordsSql(), words, filters);
  if (!found && isQueryError(found.error().text)) {
    return std::unexpected(InvalidInput(found.error().text));
  }
  return found;
}

Result<std::vector<SearchMatch>> FindFiltered(const dbutils::Tx& tx, const SearchFilters& filters) {
  return find(tx, findFilteredSql(), "", filters);
}

Result<std::vector<std::string>> ListPassing(const dbutils::Tx& tx, const SearchFilters& f,
                                             int64_t cap) {
  const int64_t done = f.Done ? (*f.Done ? 1 : 0) : -1;
  return dbutils::QueryAll<std::string>(tx, listPassingSql(), f.UnderId.value_or(""), done,
                                        f.Tag.value_or(""), f.Queued ? 1 : 0, f.Over ? 1 : 0,
                                        std::string(), f.Limit, cap);
}

Result<std::vector<SearchMatch>> FindAmong(const dbutils::Tx& tx, const SearchFilters& f,
                                           const std::vector<std::string>& ids) {
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  const int64_t done = f.Done ? (*f.Done ? 1 : 0) : -1;
  return dbutils::QueryAll(tx, findAmongSql(), readMatch, f.UnderId.value_or(""), done,
                           f.Tag.value_or(""), f.Queued ? 1 : 0, f.Over ? 1 : 0, std::string(),
                           f.Limit, *list);
}

Result<int64_t> CountStaleRows(const dbutils::Tx& tx) {
  return dbutils::Required(dbutils::QueryOne<int64_t>(tx, kCountStaleSql));
}

Result<> CheckIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kCheckIndexSql); }

Result<> RebuildIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kRebuildIndexSql); }

Result<> ClearIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kClearIndexSql); }

Result<> FillIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kFillIndexSql); }

Result<> IndexNumberedAbove(const dbutils::WriteTx& tx, int64_t number) {
  return dbutils::Exec(tx, kIndexNumberedAboveSql, number);
}

}  // namespace vintu::store::search
