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
constexpr char kItemContentRowsSql[] =
    "SELECT id, alias, title, '', status, logged, prio, difficulty, estimate, category, tag,"
    " flags FROM tree ORDER BY rowid";

constexpr char kDescriptionsSql[] = "SELECT id, desc FROM descs";

constexpr char kAllRunningSql[] =
    "SELECT id, opening_interval FROM intervals"
    " WHERE IFNULL(opening_interval, $1) != $1 AND IFNULL(closing_interval, $1) = $1";

// Scanned when the subtree looks larger than this share of the addresses:
// reading every row of the tables costs about what looking up half of them
// by id costs.
constexpr int64_t kScanShareDivisor = 2;

// The subtree's size as its first two levels suggest: the grandchildren of
// the sampled children stand for those of every child, and each level past
// the second grows by the ratio of the grandchildren to the children. Stops
// counting once past `enough`.
int64_t estimatedSize(const SubtreeEstimate &e, int64_t depth, int64_t enough) {
  int64_t total = 1;
  if (depth < 1 || e.Children == 0) return total;
  total += e.Children;
  if (depth < 2 || e.Sampled == 0) return total;
  const double growth =
      static_cast<double>(e.SampledGrandchildren) / static_cast<double>(e.Sampled);
  double level = static_cast<double>(e.Children);
  for (int64_t l = 2; l <= depth && total <= enough && level >= 1; ++l) {
    level *= growth;
    total += level > static_cast<double>(enough) ? enough + 1 : static_cast<int64_t>(level);
  }
  return total;
}

} // namespace

bool WorthScanning(const SubtreeEstimate &estimate, int64_t depth) {
  const int64_t enough = estimate.HighestNumber / kScanShareDivisor;
  return estimatedSize(estimate, depth, enough) > enough;
}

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
                                                         int64_t expected) {
  // Room made up front saves the copies of a growing list (and the memory
  // they touch); only the part used is ever touched.
  constexpr int64_t kMostRoomMade = 1 << 18;
  std::vector<AddressSpaceRecord> rows;
  rows.reserve(static_cast<size_t>(std::clamp<int64_t>(expected, 0, kMostRoomMade)));
  auto done = dbutils::ForEachRow(tx, kAddressLinksSql, [&](const dbutils::Statement &stmt) {
    rows.push_back(ReadAddressLink(stmt, 0));
  });
  if (!done) return std::unexpected(done.error());
  return rows;
}

Result<> ForEachItemRow(const dbutils::Tx &tx,
                        const std::function<bool(std::string_view id)> &wanted,
                        const std::function<void(TreeRecord &&)> &take) {
  return dbutils::ForEachRow(tx, kItemContentRowsSql, [&](const dbutils::Statement &stmt) {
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
