#include "store/search/search.h"

#include <string_view>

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

// The matches that pass the filters, then the walk up from each to see
// whether the root is among its ancestors (by number; UNION ends the walk on
// any data), so the cost follows the matches, not the size of the tree.
const std::string& findWordsSql() {
  static const std::string sql =
      std::string(kParamsSql) +
      ", cands(n, r, id, up) AS (SELECT s.rowid, s.rank, a.id,"
      "  (SELECT numeric_id FROM address_space WHERE id = a.parent_id)"
      "  FROM search s JOIN address_space a ON a.numeric_id = s.rowid"
      "  JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      "  WHERE search MATCH (SELECT words FROM p) AND" +
      kFilterSql +
      "),"
      " up(n, at) AS (SELECT n, up FROM cands WHERE up IS NOT NULL"
      "  UNION SELECT up.n, (SELECT numeric_id FROM address_space WHERE id = a.parent_id)"
      "  FROM up JOIN address_space a ON a.numeric_id = up.at"
      "  WHERE up.at <> (SELECT numeric_id FROM address_space WHERE id = (SELECT root FROM p))),"
      " top(n, r, id) AS (SELECT n, r, id FROM cands WHERE n IN (SELECT n FROM up"
      "  WHERE at = (SELECT numeric_id FROM address_space WHERE id = (SELECT root FROM p)))"
      "  ORDER BY r, n LIMIT (SELECT lim FROM p))"
      // One more pass over the matches (CROSS JOIN keeps it the outer
      // loop) marks the titles of the rows in `top` alone.
      " SELECT top.id, highlight(search, 0, char(1), char(2))," +
      kColumnsSql +
      " FROM search CROSS JOIN top ON top.n = search.rowid JOIN address_space a ON a.id = top.id"
      " JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE search MATCH (SELECT words FROM p) ORDER BY top.r, top.n";
  return sql;
}

// The walk down from the root; each row carries a key that sorts in tree
// order (depth first, siblings by creation time, then number). UNION ends
// the walk on any data.
const std::string& findFilteredSql() {
  static const std::string sql =
      std::string(kParamsSql) +
      ", walk(id, key) AS (SELECT root, '' FROM p"
      " UNION"
      " SELECT a.id, w.key || printf('%020d:%020d/', a.created_at + "
      "100000000000, a.numeric_id)"
      "  FROM address_space a JOIN walk w ON a.parent_id = w.id"
      "  WHERE length(w.key) < 400000)"
      " SELECT a.id, IFNULL(t.title, '')," +
      kColumnsSql +
      " FROM walk w JOIN address_space a ON a.id = w.id"
      " JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE w.key <> '' AND" +
      kFilterSql + " ORDER BY w.key LIMIT (SELECT lim FROM p)";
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

SearchMatch readMatch(const dbutils::Statement& stmt) {
  SearchMatch m;
  m.Id = dbutils::GetString(stmt, 0);
  m.MarkedTitle = dbutils::GetString(stmt, 1);
  m.Status = ParseStatus(dbutils::GetString(stmt, 2));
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

Result<int64_t> CountStaleRows(const dbutils::Tx& tx) {
  return dbutils::Required(dbutils::QueryOne<int64_t>(tx, kCountStaleSql));
}

Result<> CheckIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kCheckIndexSql); }

Result<> RebuildIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kRebuildIndexSql); }

Result<> ClearIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kClearIndexSql); }

Result<> FillIndex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kFillIndexSql); }

}  // namespace vintu::store::search
