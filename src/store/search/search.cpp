#include "store/search/search.h"

#include <string_view>

#include "dbutils/query.h"

namespace vintu::store::search {
namespace {

// The walk from the root (the address $1, or "you" when $1 is '') uses UNION, so it
// ends on any data. Each row carries a key that sorts in tree order.
constexpr char kWalkSql[] =
    "WITH RECURSIVE walk(id, key) AS ("
    " SELECT id, '' FROM address_space"
    "  WHERE id = IFNULL(NULLIF($1, ''), (SELECT id FROM address_space WHERE parent_id = '' AND alias = 'you'"
    "   ORDER BY numeric_id LIMIT 1))"
    " UNION"
    " SELECT a.id, w.key || printf('%020d:%020d/', a.created_at + 100000000000, a.numeric_id)"
    "  FROM address_space a JOIN walk w ON a.parent_id = w.id"
    "  WHERE length(w.key) < 400000),"
    " queued(id) AS (SELECT e.object_id FROM address_space e WHERE e.object_type = 'ref'"
    "  AND e.parent_id IN (SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != ''))";

// The filters, with $1 the root, $2 done (-1 either, 1 done, 0 not done),
// $3 the tag ('' any), $4 queued only, $5 over only; `t` is the item row,
// `a` its address.
constexpr char kFilterSql[] =
    " w.key <> ''"
    " AND ($2 < 0 OR (t.status = 'Done') = $2)"
    " AND ($3 = '' OR t.tag = $3 COLLATE NOCASE)"
    " AND (NOT $4 OR a.id IN (SELECT id FROM queued))"
    " AND (NOT $5 OR (IFNULL(t.estimate, 0) > 0 AND IFNULL(t.logged, 0) > t.estimate))";

constexpr char kColumnsSql[] =
    " t.status,"
    " EXISTS (SELECT 1 FROM intervals i WHERE i.id = a.id AND i.opening_interval IS NOT NULL"
    "  AND i.opening_interval <> -62135596800"
    "  AND (i.closing_interval IS NULL OR i.closing_interval = -62135596800)),"
    " a.id IN (SELECT id FROM queued)";

// $6 the FTS5 query, $7 the limit.
const std::string& findWordsSql() {
  static const std::string sql = std::string(kWalkSql) +
      " SELECT a.id, highlight(search, 0, char(1), char(2))," + kColumnsSql +
      " FROM search s JOIN address_space a ON a.numeric_id = s.rowid"
      " JOIN walk w ON w.id = a.id"
      " JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE" + kFilterSql + " AND search MATCH $6 ORDER BY s.rank LIMIT $7";
  return sql;
}

// $6 is '', $7 the limit.
const std::string& findFilteredSql() {
  static const std::string sql = std::string(kWalkSql) +
      " SELECT a.id, IFNULL(t.title, '')," + kColumnsSql +
      " FROM walk w JOIN address_space a ON a.id = w.id"
      " JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
      " WHERE" + kFilterSql + " AND $6 = '' ORDER BY w.key LIMIT $7";
  return sql;
}

constexpr char kCountStaleSql[] =
    "SELECT (SELECT count(*) FROM (SELECT numeric_id, title, alias, tag, body FROM search_rows"
    "  EXCEPT SELECT rowid, title, alias, tag, body FROM search))"
    " + (SELECT count(*) FROM (SELECT rowid, title, alias, tag, body FROM search"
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
         text.starts_with("no such column") || text.find("unknown special query") != std::string_view::npos;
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
