#include "store/tree/subtree.h"

#include <algorithm>
#include <tuple>

#include "dbutils/query.h"
#include "store/tree/tree_internal.h"

namespace vintu::store::tree {
namespace {

// The walk carries only the row number, id and level; each address row is read
// once, by its number, with its newest item row, its description and its
// timer. Column 0 is the level, then the address's id, parent, number and
// creation time (1-4), the item's content (5-16) and the running timer's
// start (17, NULL when it does not run). The rows come in no particular
// order: the caller sorts them, which costs less than sorting them in SQL.
constexpr char kSubtreeSql[] =
    "WITH RECURSIVE sub(num, id, level) AS ("
    " SELECT numeric_id, id, 0 FROM address_space WHERE id = $1"
    " UNION ALL"
    " SELECT a.numeric_id, a.id, sub.level + 1 FROM address_space a JOIN sub"
    "  ON a.parent_id = sub.id WHERE sub.level < $2 AND a.id <> $1)"
    " SELECT sub.level, a.id, a.parent_id, a.numeric_id, a.created_at,"
    "  t.id, t.alias, t.title, IFNULL(d.desc, ''), t.status, t.logged, t.prio,"
    "  t.difficulty, t.estimate, t.category, t.tag, t.flags,"
    "  CASE WHEN IFNULL(i.opening_interval, $3) != $3 AND "
    "IFNULL(i.closing_interval, $3) = $3"
    "   THEN i.opening_interval END"
    " FROM sub JOIN address_space a ON a.numeric_id = sub.num"
    " LEFT JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = "
    "a.id)"
    " LEFT JOIN descs d ON d.id = a.id"
    " LEFT JOIN intervals i ON i.id = a.id";

constexpr int kAddressColumn = 1;
constexpr int kItemColumn = 5;
constexpr int kRunningColumn = 17;

} // namespace

Result<Subtree> LoadSubtree(const dbutils::Tx &tx, std::string_view root_id,
                            int64_t depth, bool desc) {
  // The rows are read straight into the result: the item records in the
  // order they come (Records2Tree finds them by id), the addresses with a
  // small sort key each, then moved once into their order.
  struct Key {
    int64_t Level;
    Time CreatedAt;
    int64_t NumericId;
    size_t Row;
  };
  std::vector<Key> keys;
  std::vector<AddressSpaceRecord> read;
  Subtree subtree;
  auto readRow = [&](const dbutils::Statement &stmt) {
    AddressSpaceRecord address = ReadAddressLink(stmt, kAddressColumn);
    keys.push_back({dbutils::GetInt(stmt, 0), address.CreatedAt,
                    address.NumericId, read.size()});
    if (!dbutils::IsNull(stmt, kItemColumn)) {
      subtree.Records.push_back(ReadItemContent(stmt, kItemColumn));
    }
    if (!dbutils::IsNull(stmt, kRunningColumn)) {
      subtree.Running.emplace(address.Id,
                              dbutils::GetTime(stmt, kRunningColumn));
    }
    read.push_back(std::move(address));
  };
  auto done =
      dbutils::ForEachRow(tx, kSubtreeSql, readRow, root_id, depth, kUnsetTime);
  if (!done)
    return std::unexpected(done.error());
  std::sort(keys.begin(), keys.end(), [desc](const Key &a, const Key &b) {
    if (a.Level != b.Level)
      return a.Level < b.Level;
    auto ka = std::tie(a.CreatedAt, a.NumericId);
    auto kb = std::tie(b.CreatedAt, b.NumericId);
    return desc ? kb < ka : ka < kb;
  });
  subtree.Addresses.reserve(read.size());
  for (const Key &key : keys)
    subtree.Addresses.push_back(std::move(read[key.Row]));
  return subtree;
}

} // namespace vintu::store::tree
