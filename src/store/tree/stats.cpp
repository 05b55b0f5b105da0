/*
 * Reads every item row once and adds it to each statistics list whose flag bits it carries: the
 * two estimate lists need both of their bits, and the two logged lists need either one.
 */
#include "store/tree/stats.h"

#include "dbutils/query.h"
#include "types/types.h"

namespace vintu::store::tree {
namespace {

// There is no WHERE clause, so every item row in the table contributes, wherever it stands in the
// tree.
constexpr char kStatsSql[] = "SELECT difficulty, prio, estimate, logged, flags FROM tree";

constexpr int64_t kNanosPerSecond = 1000000000;

// all needs every bit of bits to be set; any needs at least one.
bool all(int64_t flags, int64_t bits) { return (flags & bits) == bits; }
bool any(int64_t flags, int64_t bits) { return (flags & bits) != 0; }

}  // namespace

Result<StatsPoints> ReadStatsPoints(const dbutils::Tx& tx, std::string_view /*id*/) {
  // Each row goes straight into the lists it belongs to, in the table's order.
  StatsPoints points;
  auto readRow = [&points](const dbutils::Statement& stmt) {
    const int64_t difficulty = dbutils::GetInt(stmt, 0);
    const int64_t prio = dbutils::GetInt(stmt, 1);
    const int64_t estimate = dbutils::GetInt(stmt, 2);
    const int64_t logged = dbutils::GetInt(stmt, 3);
    const int64_t flags = dbutils::GetInt(stmt, 4);
    if (all(flags, kFlagDifficulty | kFlagEstimate)) {
      points.EstimatesVsDifficulty.push_back({difficulty, Duration{estimate}});
    }
    if (all(flags, kFlagPrio | kFlagEstimate)) {
      // The priority goes into the point's first field, the one named Difficulty.
      points.EstimatesVsPriority.push_back({prio, Duration{estimate}});
    }
    if (any(flags, kFlagLogged | kFlagEstimate)) {
      points.EstimateVsLogged.emplace_back(estimate, logged);
    }
    if (any(flags, kFlagLogged | kFlagDifficulty)) {
      points.DiffVsLogged.Difficulties.push_back(static_cast<double>(difficulty));
      // Integer division drops the fraction before the cast: 119.9 s in nanoseconds becomes 119.
      points.DiffVsLogged.LoggedSeconds.push_back(static_cast<double>(logged / kNanosPerSecond));
    }
  };
  auto done = dbutils::ForEachRow(tx, kStatsSql, readRow);
  if (!done) return std::unexpected(done.error());
  return points;
}

}  // namespace vintu::store::tree
