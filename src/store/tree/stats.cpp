#include "store/tree/stats.h"

#include "dbutils/query.h"
#include "types/types.h"

namespace vintu::store::tree {
namespace {

constexpr char kStatsSql[] = "SELECT difficulty, prio, estimate, logged, flags FROM tree";

constexpr int64_t kNanosPerSecond = 1000000000;

struct StatsRow {
  int64_t Difficulty;
  int64_t Prio;
  int64_t Estimate;
  int64_t Logged;
  int64_t Flags;
};

bool all(int64_t flags, int64_t bits) { return (flags & bits) == bits; }
bool any(int64_t flags, int64_t bits) { return (flags & bits) != 0; }

}  // namespace

Result<StatsPoints> ReadStatsPoints(const dbutils::Tx& tx, std::string_view /*id*/) {
  auto rows = dbutils::QueryAll(
      tx, kStatsSql, dbutils::ReadRecord<StatsRow, int64_t, int64_t, int64_t, int64_t, int64_t>);
  if (!rows) return std::unexpected(rows.error());
  StatsPoints points;
  points.EstimatesVsDifficulty.reserve(rows->size());
  points.EstimatesVsPriority.reserve(rows->size());
  points.EstimateVsLogged.reserve(rows->size());
  points.DiffVsLogged.Difficulties.reserve(rows->size());
  points.DiffVsLogged.LoggedSeconds.reserve(rows->size());
  for (const StatsRow& r : *rows) {
    if (all(r.Flags, kFlagDifficulty | kFlagEstimate)) {
      points.EstimatesVsDifficulty.push_back({r.Difficulty, Duration{r.Estimate}});
    }
    if (all(r.Flags, kFlagPrio | kFlagEstimate)) {
      points.EstimatesVsPriority.push_back({r.Prio, Duration{r.Estimate}});
    }
    if (any(r.Flags, kFlagLogged | kFlagEstimate)) {
      points.EstimateVsLogged.emplace_back(r.Estimate, r.Logged);
    }
    if (any(r.Flags, kFlagLogged | kFlagDifficulty)) {
      points.DiffVsLogged.Difficulties.push_back(static_cast<double>(r.Difficulty));
      points.DiffVsLogged.LoggedSeconds.push_back(static_cast<double>(r.Logged / kNanosPerSecond));
    }
  }
  return points;
}

}  // namespace vintu::store::tree
