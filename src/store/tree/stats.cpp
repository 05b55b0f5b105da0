#include "store/tree/stats.h"

#include "dbutils/query.h"
#include "types/types.h"

namespace vintu::store::tree {
namespace {

// $1 and $2 are flag bits: rows with both set; rows with either set.
constexpr char kDifficultyEstimateSql[] =
    "SELECT difficulty, estimate FROM tree WHERE (flags & $1) != 0 AND (flags & $2) != 0";
constexpr char kPrioEstimateSql[] =
    "SELECT prio, estimate FROM tree WHERE (flags & $1) != 0 AND (flags & $2) != 0";
constexpr char kEstimateVsLoggedSql[] =
    "SELECT estimate, logged FROM tree WHERE (flags & ($1 | $2)) != 0";
constexpr char kDiffVsLoggedSql[] =
    "SELECT difficulty, logged FROM tree WHERE (flags & ($1 | $2)) != 0";

constexpr int64_t kNanosPerSecond = 1000000000;

// Every row of `sql`, with the flag bits `a` and `b` bound, as a pair of its
// two integer columns.
Result<std::vector<std::pair<int64_t, int64_t>>> intPairs(const dbutils::Tx& tx, const char* sql,
                                                          int64_t a, int64_t b) {
  return dbutils::QueryAll(
      tx, sql, dbutils::ReadRecord<std::pair<int64_t, int64_t>, int64_t, int64_t>, a, b);
}

Result<std::vector<EstDiffStat>> estDiffStats(const dbutils::Tx& tx, const char* sql, int64_t a,
                                              int64_t b) {
  auto rows = intPairs(tx, sql, a, b);
  if (!rows) return std::unexpected(rows.error());
  std::vector<EstDiffStat> stats;
  stats.reserve(rows->size());
  for (const auto& [key, estimate] : *rows) stats.push_back({key, Duration{estimate}});
  return stats;
}

}  // namespace

Result<std::vector<EstDiffStat>> GetEstimatesVsDifficulty(const dbutils::Tx& tx,
                                                          std::string_view /*id*/) {
  return estDiffStats(tx, kDifficultyEstimateSql, kFlagDifficulty, kFlagEstimate);
}

Result<std::vector<EstDiffStat>> GetEstimatesVsPriority(const dbutils::Tx& tx,
                                                        std::string_view /*id*/) {
  return estDiffStats(tx, kPrioEstimateSql, kFlagPrio, kFlagEstimate);
}

Result<std::vector<std::pair<int64_t, int64_t>>> GetEstimateVsLogged(const dbutils::Tx& tx,
                                                                     std::string_view /*id*/) {
  return intPairs(tx, kEstimateVsLoggedSql, kFlagLogged, kFlagEstimate);
}

Result<DiffVsLogged> GetDiffVsLogged(const dbutils::Tx& tx, std::string_view /*id*/) {
  auto rows = intPairs(tx, kDiffVsLoggedSql, kFlagLogged, kFlagDifficulty);
  if (!rows) return std::unexpected(rows.error());
  DiffVsLogged out;
  out.Difficulties.reserve(rows->size());
  out.LoggedSeconds.reserve(rows->size());
  for (const auto& [difficulty, logged] : *rows) {
    out.Difficulties.push_back(static_cast<double>(difficulty));
    out.LoggedSeconds.push_back(static_cast<double>(logged / kNanosPerSecond));
  }
  return out;
}

}  // namespace vintu::store::tree
