#include "store/tree/table_scans.h"

#include <algorithm>

#include "dbutils/query.h"
#include "store/tree/tree_internal.h"

namespace vintu::store::tree {
namespace {

// The grandchildren are counted in the parent index under the first
// kSampledChildren children only, and only when the view reaches them, up to
// half the highest number (the last key of the table) and one: enough to
// tell whether the subtree outgrows that half.
constexpr char kEstimateSubtreeSql[] =
    "SELECT (SELECT count(*) FROM address_space WHERE parent_id = $1),"
    " CASE WHEN $2 >= 2 THEN (SELECT count(*) FROM (SELECT 1 FROM address_space"
    "   WHERE parent_id IN (SELECT id FROM address_space WHERE parent_id = $1 LIMIT $3)"
    "   LIMIT (SELECT IFNULL(max(numeric_id), 0) FROM address_space) / 2 + 1)) ELSE 0 END,"
    " (SELECT IFNULL(max(numeric_id), 0) FROM address_space)";

constexpr char kAddressLinksSql[] =
    "SELECT id, parent_id, numeric_id, created_at FROM address_space";

// The item columns of ReadItemContent, the description left empty.
constexpr char kItemRowsSql[] =
    "SELECT id, alias, title, '', status, logged, prio, difficulty, estimate, category, tag,"
    " flags FROM tree ORDER BY rowid";

constexpr char kDescriptionsSql[] = "SELECT id, desc FROM descs";

constexpr char kAllRunningSql[] =
    "SELECT id, opening_interval FROM intervals"
    " WHERE IFNULL(opening_interval, $1) != $1 AND IFNULL(closing_interval, $1) = $1";

} // namespace

Result<SubtreeEstimate> EstimateSubtree(const dbutils::Tx &tx, std::string_view root_id,
                                        int64_t depth) {
  struct Counts {
    int64_t Children;
    int64_t SampledGrandchildren;
    int64_t HighestNumber;
  };
  auto row = dbutils::Required(
      dbutils::QueryOne(tx, kEstimateSubtreeSql,
                        dbutils::ReadRecord<Counts, int64_t, int64_t, int64_t>, root_id, depth,
                        kSampledChildren));
  if (!row) return std::unexpected(row.error());
  return SubtreeEstimate{row->Children, std::min(row->Children, kSampledChildren),
                         row->SampledGrandchildren, row->HighestNumber};
}

Result<std::vector<AddressSpaceRecord>> ListAddressLinks(const dbutils::Tx &tx,
                                                         size_t expected) {
  std::vector<AddressSpaceRecord> rows;
  rows.reserve(expected);
  auto done = dbutils::ForEachRow(tx, kAddressLinksSql, [&](const dbutils::Statement &stmt) {
    rows.push_back(ReadAddressLink(stmt, 0));
  });
  if (!done) return std::unexpected(done.error());
  return rows;
}

Result<> ForEachItemRow(const dbutils::Tx &tx,
                        const std::function<bool(std::string_view id)> &wanted,
                        const std::function<void(TreeRecord &&)> &take) {
  return dbutils::ForEachRow(tx, kItemRowsSql, [&](const dbutils::Statement &stmt) {
    if (wanted(dbutils::GetText(stmt, 0))) take(ReadItemContent(stmt, 0));
  });
}

Result<> ForEachDescription(const dbutils::Tx &tx,
                            const std::function<void(std::string_view id,
                                                     std::string_view desc)> &take) {
  return dbutils::ForEachRow(tx, kDescriptionsSql, [&](const dbutils::Statement &stmt) {
    // Read in column order: each view stays valid while the next is read.
    const std::string_view id = dbutils::GetText(stmt, 0);
    take(id, dbutils::GetText(stmt, 1));
  });
}

Result<std::vector<std::pair<std::string, Time>>> ListAllRunning(const dbutils::Tx &tx) {
  return dbutils::QueryAll(
      tx, kAllRunningSql,
      [](const dbutils::Statement &stmt) {
        return std::pair<std::string, Time>(dbutils::GetString(stmt, 0),
                                            dbutils::GetTime(stmt, 1));
      },
      kUnsetTime);
}

} // namespace vintu::store::tree
