#include "store/tree/stats.h"

#include "dbutils/dbutils.h"

namespace vintu::store::tree {
namespace {

constexpr char kEstimatesVsDifficultySql[] =
    "SELECT difficulty, estimate FROM tree WHERE flags&(1<<3) != 0 AND flags&(1<<4) != 0";
constexpr char kEstimatesVsPrioritySql[] =
    "SELECT prio, estimate FROM tree WHERE flags&(1<<2) != 0 AND flags&(1<<4) != 0";
constexpr char kEstimateVsLoggedSql[] =
    "SELECT estimate, logged FROM tree WHERE flags&(1|(1<<4)) != 0";
constexpr char kDiffVsLoggedSql[] =
    "SELECT difficulty, logged FROM tree WHERE flags&(1|(1<<3)) != 0";

constexpr int64_t kNanosPerSecond = 1000000000;

// Every row of `sql` (no parameters) as a pair of its two integer columns.
Result<std::vector<std::pair<int64_t, int64_t>>> intPairs(const char* sql) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<std::pair<int64_t, int64_t>> rows;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return rows;
    rows.emplace_back(dbutils::GetInt(*stmt, 0), dbutils::GetInt(*stmt, 1));
  }
}

Result<std::vector<EstDiffStat>> estDiffStats(const char* sql) {
  auto rows = intPairs(sql);
  if (!rows) return std::unexpected(rows.error());
  std::vector<EstDiffStat> stats;
  stats.reserve(rows->size());
  for (const auto& [key, estimate] : *rows) stats.push_back({key, Duration{estimate}});
  return stats;
}

}  // namespace

Result<std::vector<EstDiffStat>> GetEstimatesVsDifficulty(std::string_view /*id*/) {
  return estDiffStats(kEstimatesVsDifficultySql);
}

Result<std::vector<EstDiffStat>> GetEstimatesVsPriority(std::string_view /*id*/) {
  return estDiffStats(kEstimatesVsPrioritySql);
}

Result<std::vector<std::pair<int64_t, int64_t>>> GetEstimateVsLogged(std::string_view /*id*/) {
  return intPairs(kEstimateVsLoggedSql);
}

Result<DiffVsLogged> GetDiffVsLogged(std::string_view /*id*/) {
  auto rows = intPairs(kDiffVsLoggedSql);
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
