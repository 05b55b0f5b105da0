/*
 * Runs the multi-row and recursive address queries. They walk up parent links for ancestors and
 * paths, walk down for descendants, and number siblings with ROW_NUMBER to find neighbours. Most
 * functions are one statement read through ReadAddressRow. GetPreviousAndNext adds GetThinAddress
 * and GetImmediateChild lookups, and GetFullPaths reuses one prepared statement for many ids.
 */
#include "store/address_space/queries.h"

#include <limits>

#include "dbutils/query.h"
#include "dbutils/json_array.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/address_space/address_space_internal.h"

namespace vintu::store::address_space {
namespace {

// The counter starts at the depth ($1) and drops by one per level up, so the
// farthest ancestor has the lowest counter; the start row ($2) keeps the depth.
constexpr char kParentsSql[] =
    "WITH RECURSIVE up AS ("
    " SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special,"
    "  created_at, updated_at, $1 AS counter FROM address_space WHERE id = $2"
    " UNION ALL"
    " SELECT a.id, a.parent_id, a.tln_id, a.numeric_id, a.object_type, a.object_id, a.alias,"
    "  a.special, a.created_at, a.updated_at, up.counter - 1"
    " FROM address_space a JOIN up ON a.id = up.parent_id"
    " WHERE up.counter > 0)"
    " SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special,"
    "  created_at, updated_at FROM up WHERE counter < $1 ORDER BY counter, created_at, numeric_id";

}  // namespace

Result<std::vector<AddressSpaceRecord>> FindParentsUntil(const dbutils::Tx& tx,
                                                         std::string_view cursor_id,
                                                         int64_t depth) {
  // The depth is $1 and the start id is $2. Example with depth 2: the start row has counter 2, its
  // parent 1 and its grandparent 0, where the walk stops. The filter counter < 2 drops the start
  // row, giving grandparent then parent. Depth 0 gives an empty list.
  return dbutils::QueryAll(tx, kParentsSql, ReadAddressRow, depth, cursor_id);
}

namespace {

// The walk never re-enters the start row, the only way a walk down single
// parent links can repeat; so every row appears at most once and the walk
// ends even without a level bound. The two texts differ only in direction.
constexpr char kChildrenAscSql[] =
    "WITH RECURSIVE sub AS ("
    " SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special,"
    "  created_at, updated_at, 0 AS level FROM address_space WHERE id = $1"
    " UNION ALL"
    " SELECT a.id, a.parent_id, a.tln_id, a.numeric_id, a.object_type, a.object_id, a.alias,"
    "  a.special, a.created_at, a.updated_at, sub.level + 1"
    " FROM address_space a JOIN sub ON a.parent_id = sub.id"
    " WHERE sub.level < $2 AND a.id <> $1)"
    " SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special,"
    "  created_at, updated_at FROM sub ORDER BY level, created_at ASC, numeric_id ASC";
constexpr char kChildrenDescSql[] =
    "WITH RECURSIVE sub AS ("
    " SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special,"
    "  created_at, updated_at, 0 AS level FROM address_space WHERE id = $1"
    " UNION ALL"
    " SELECT a.id, a.parent_id, a.tln_id, a.numeric_id, a.object_type, a.object_id, a.alias,"
    "  a.special, a.created_at, a.updated_at, sub.level + 1"
    " FROM address_space a JOIN sub ON a.parent_id = sub.id"
    " WHERE sub.level < $2 AND a.id <> $1)"
    " SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special,"
    "  created_at, updated_at FROM sub ORDER BY level, created_at DESC, numeric_id DESC";

}  // namespace

Result<std::vector<AddressSpaceRecord>> FindChildrenUntil(const dbutils::Tx& tx,
                                                          std::string_view cursor_id, int64_t depth,
                                                          bool desc) {
  if (desc) logger::Tracef("Using descending order.");
  // Unlike FindParentsUntil, the start row is kept at level 0, so depth 1 returns the row and its
  // direct children and depth 0 returns the row alone. `desc` reverses only the order within a
  // level; levels always run downwards.
  return dbutils::QueryAll(tx, desc ? kChildrenDescSql : kChildrenAscSql, ReadAddressRow,
                           cursor_id, depth);
}

Result<std::vector<AddressSpaceRecord>> FindAllChildren(const dbutils::Tx& tx,
                                                        std::string_view cursor_id) {
  // The largest int64 as the level bound leaves only the tree itself to end the walk; the result
  // is in ascending order and includes the start row.
  return dbutils::QueryAll(tx, kChildrenAscSql, ReadAddressRow, cursor_id,
                           std::numeric_limits<int64_t>::max());
}

namespace {

// The address and the siblings numbered one below and one above it, by number.
constexpr char kNeighboursSql[] =
    "WITH siblings AS ("
    " SELECT id, parent_id, ROW_NUMBER() OVER (ORDER BY created_at, numeric_id) AS row_num"
    " FROM address_space"
    " WHERE parent_id = (SELECT parent_id FROM address_space WHERE id = $1)),"
    " me AS (SELECT row_num FROM siblings WHERE id = $1)"
    " SELECT s.row_num, s.id, s.parent_id FROM siblings s, me"
    " WHERE s.row_num BETWEEN me.row_num - 1 AND me.row_num + 1"
    " ORDER BY s.row_num";

}  // namespace

Result<PreviousAndNext> GetPreviousAndNext(const dbutils::Tx& tx, std::string_view cursor_id) {
  // Returns at most three rows: the siblings whose position, ordered by created_at then
  // numeric_id, lies one below, at or one above the address's own.
  auto neighbours = dbutils::QueryAll(
      tx, kNeighboursSql, dbutils::ReadRecord<ThinAddress, int64_t, std::string, std::string>,
      cursor_id);
  if (!neighbours) return std::unexpected(neighbours.error());
  const std::vector<ThinAddress>& rows = *neighbours;

  // With no rows, both neighbours are left empty and current is whatever GetThinAddress finds for
  // the id.
  if (rows.empty()) {
    auto current = GetThinAddress(tx, cursor_id);
    if (!current) return std::unexpected(current.error());
    return PreviousAndNext{std::nullopt, std::nullopt, *current};
  }
  if (rows.size() == 3) return PreviousAndNext{rows[0], rows[2], rows[1]};

  // With one or two rows the address must be the first row (no earlier sibling) or the last (no
  // later one); anything else fails with "no addresses found".
  const bool first = rows[0].Id == cursor_id;
  if (!first && rows.back().Id != cursor_id) return Fail("no addresses found");
  const ThinAddress& current = first ? rows[0] : rows[1];

  // A first (or only) sibling steps back to its parent; a last (or only)
  // sibling steps forward to its earliest child.
  std::optional<ThinAddress> previous;
  if (first && !current.ParentId.empty()) {
    auto parent = GetThinAddress(tx, current.ParentId);
    if (!parent) return std::unexpected(parent.error());
    previous = *parent;
  } else if (!first) {
    previous = rows[0];
  }
  std::optional<ThinAddress> next;
  // Example: the first of two siblings steps forward to the second, while an only or last sibling
  // gets its earliest child, or nothing if it is a leaf.
  if (rows.size() == 2 && first) {
    next = rows[1];
  } else {
    auto child = GetImmediateChild(tx, cursor_id);
    if (!child) return std::unexpected(child.error());
    next = *child;
  }
  return PreviousAndNext{previous, next, current};
}

namespace {

// Builds the path from the address upwards. `seen` lists the ids visited
// ("/id1/id2/"), and an id already in it stops the walk, so a cycle in
// the parent links ends it.
constexpr char kFullPathSql[] =
    "WITH RECURSIVE up(parent_id, path, level, seen) AS ("
    " SELECT parent_id,"
    "  CASE WHEN alias <> '' THEN alias ELSE CAST(numeric_id AS TEXT) END,"
    "  0, '/' || id || '/'"
    " FROM address_space WHERE id = $1"
    " UNION ALL"
    " SELECT a.parent_id,"
    "  (CASE WHEN a.alias <> '' THEN a.alias ELSE CAST(a.numeric_id AS TEXT) END)"
    "   || '/' || up.path,"
    "  up.level + 1, up.seen || a.id || '/'"
    " FROM address_space a JOIN up ON a.id = up.parent_id"
    " WHERE instr(up.seen, '/' || a.id || '/') = 0)"
    " SELECT path FROM up ORDER BY level DESC LIMIT 1";

}  // namespace

// Each segment is the alias, or numeric_id as text when the alias is empty. Starting at "b" under
// unaliased number 3 under "you", the levels give "b", "3/b" and "you/3/b", and the highest level
// is returned. An id with no row becomes an error through Required.
Result<Path> GetFullPath(const dbutils::Tx& tx, std::string_view id) {
  auto path = dbutils::Required(dbutils::QueryOne<std::string>(tx, kFullPathSql, id));
  if (!path) return std::unexpected(path.error());
  return Path{std::string(id), std::move(*path)};
}

Result<std::vector<std::string>> GetFullPaths(const dbutils::Tx& tx,
                                              const std::vector<std::string_view>& ids) {
  std::vector<std::string> paths;
  // An empty list returns before any statement is prepared.
  if (ids.empty()) return paths;
  auto stmt = dbutils::Statement::Prepare(tx, kFullPathSql);
  if (!stmt) return std::unexpected(stmt.error());
  paths.reserve(ids.size());
  for (std::string_view id : ids) {
    // Reset rewinds the one prepared statement before each id is bound, and the first row Step
    // yields is the full path because the SQL sorts by level descending.
    stmt->Reset();
    dbutils::Bind(*stmt, 1, id);
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    // Any id without a row fails the whole call with NoRows; on success, paths line up with ids by
    // index.
    if (!*row) return std::unexpected(NoRows());
    paths.push_back(dbutils::GetString(*stmt, 0));
  }
  return paths;
}

namespace {

// UNION keeps each (id, parent_id) row once, so a cycle ends the walk.
constexpr char kIsChildSql[] =
    "WITH RECURSIVE up(id, parent_id) AS ("
    " SELECT id, parent_id FROM address_space WHERE id = $1"
    " UNION"
    " SELECT a.id, a.parent_id FROM address_space a JOIN up ON a.id = up.parent_id)"
    " SELECT count(*) FROM up WHERE id = $2";

}  // namespace

Result<bool> IsChildOfAddress(const dbutils::Tx& tx, std::string_view id,
                              std::string_view comp_id) {
  if (id == comp_id) return false;
  // comp_id is the start ($1) and id the target ($2), so the result is true when `id` is a proper
  // ancestor of `comp_id`. With top above mid above leaf, (top, leaf) is true and (leaf, top)
  // false. Equal ids were answered false above, because the walk includes its start row.
  auto count = dbutils::QueryOne<int64_t>(tx, kIsChildSql, comp_id, id);
  if (!count) return std::unexpected(count.error());
  return count->value_or(0) > 0;
}

namespace {

constexpr char kListChildrenSql[] =
    "SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special, "
    "created_at, updated_at FROM address_space WHERE parent_id = $1 ORDER BY numeric_id";

}  // namespace

Result<std::vector<AddressSpaceRecord>> ListChildren(const dbutils::Tx& tx,
                                                     std::string_view parent_id) {
  // Only direct children are listed, ordered by number rather than by creation time as in
  // GetImmediateChild.
  return dbutils::QueryAll(tx, kListChildrenSql, ReadAddressRow, parent_id);
}

namespace {

constexpr char kListAddressesSql[] =
    "SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special, "
    "created_at, updated_at FROM address_space WHERE id IN (SELECT value FROM json_each($1))";

}  // namespace

Result<std::vector<AddressSpaceRecord>> ListAddresses(const dbutils::Tx& tx,
                                                      const std::vector<std::string>& ids) {
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  // There is no ORDER BY, so rows come in no promised order. Ids without a row are simply absent,
  // and a repeated id still yields its row once.
  return dbutils::QueryAll(tx, kListAddressesSql, ReadAddressRow, *list);
}

}  // namespace vintu::store::address_space
