/*
 * Implements stats, which compares the user's estimates with difficulty, priority and logged time.
 * RunStats loads the inputs of the "//you" item, logs the raw points and draws the difficulty and
 * priority estimate charts side by side. It then builds a summary of the estimate-vs-logged RMSE
 * and of the best model fitted to difficulty vs logged time, which it also saves and charts. Each
 * chart and figure needs kMinPoints points and otherwise shows an insufficient-data text. The
 * summary is printed last, boxed and wrapped to the terminal width.
 */
#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "charts/bar_chart.h"
#include "charts/chart_numbers.h"
#include "charts/root_mean_squared_error.h"
#include "charts/side_by_side.h"
#include "cmd/commands.h"
#include "config/config.h"
#include "interactions/address/address.h"
#include "interactions/cursor/cursor.h"
#include "interactions/estimators/model_choice.h"
#include "interactions/estimators/stats_inputs.h"
#include "libs/textbox/textbox.h"
#include "libs/wordwrap/wordwrap.h"
#include "logger/logger.h"
#include "parsers/duration_parser.h"

namespace vintu::cmd {
namespace {

// Charts and the fit need at least this many data points.
constexpr std::size_t kMinPoints = 6;

constexpr char kDiffTitle[] = "Estimate vs. Difficulty Distribution";
constexpr char kPrioTitle[] = "Estimate vs. Priority Distribution";
constexpr char kNoData[] = "No data! Need at least 6 data points with S=Done.";
constexpr char kInsufficient[] = "Insufficient data!";
constexpr char kRmseLine[] = "\nRoot Mean Squared Error (Logged - Estimated): {}\n";
constexpr char kModelLine[] = "Model that best describes your Difficulty vs Logged time: {}\n";
constexpr char kModelRmseLine[] = "Root Mean Squared Error of Difficulty vs Logged model: {}\n";

// A rounded box with `title` on its top border, without a final line end.
// `content` boxed under `title`; with `columns` > 0, its lines word-wrapped
// to fit that many columns.
std::string box(std::string_view title, std::string_view content, int columns = 0) {
  std::string wrapped;
  int limit = 0;
  // With 80 columns the content wraps at 76, and any width of 12 or less falls back to the floor
  // of 8.
  if (columns > 0) {
    // The frame and its padding take 4 columns beside the content.
    limit = std::max(columns - 4, 8);
    libs::wordwrap::WordWrapOpts opts = libs::wordwrap::kDescriptionWrapOptions;
    opts.MaxLineLength = limit;
    wrapped = libs::wordwrap::WordWrap(content, opts).Text;
    wrapped.pop_back();  // the line end WordWrap adds after the last line
    content = wrapped;
  }
  std::string drawn = libs::textbox::Draw(content, {std::string(title), nullptr, limit});
  // The trailing line end is dropped so that callers add their own, as RunStats does with "\n".
  if (!drawn.empty() && drawn.back() == '\n') drawn.pop_back();
  return drawn;
}

std::string estimateChart(const std::vector<EstDiffStat>& stats, const char* title,
                          const char* x_lab, const WorkWeek& week) {
  // With fewer than kMinPoints points, the chart is replaced by the boxed "No data!" text.
  if (stats.size() < kMinPoints) return box(title, kNoData);
  return charts::RenderBarChart(stats, 3, title, x_lab, "Est", week);
}

// Logs difficulty points at info level and priority points at debug level; the Enabled checks skip
// each loop when its level is off.
void logPoints(const std::vector<EstDiffStat>& diff, const std::vector<EstDiffStat>& prio) {
  if (logger::Enabled(logger::Level::kInfo)) {
    for (const EstDiffStat& s : diff)
      logger::Infof("diff: {}, est: {}", s.Difficulty, s.Estimate.count());
  }
  if (logger::Enabled(logger::Level::kDebug)) {
    logger::Log(logger::Level::kDebug, "Stats", {{"Prio len", std::to_string(prio.size())}});
    for (const EstDiffStat& s : prio) {
      logger::Log(
          logger::Level::kDebug, "Stat debug",
          {{"Prio", std::to_string(s.Difficulty)}, {"Est", std::to_string(s.Estimate.count())}});
    }
  }
}

// (difficulty, logged seconds) pairs; none when the lists differ in length.
std::vector<libs::bucketed_data::Point> pairUp(const DiffVsLogged& points) {
  std::vector<libs::bucketed_data::Point> pairs;
  // Lists of different lengths log an error and yield an empty list, so the pairs below never
  // index past the shorter list.
  if (points.Difficulties.size() != points.LoggedSeconds.size()) {
    logger::Errorf("Data lengths are not equal.");
    return pairs;
  }
  pairs.reserve(points.Difficulties.size());
  for (std::size_t i = 0; i < points.Difficulties.size(); ++i) {
    pairs.push_back({points.Difficulties[i], points.LoggedSeconds[i]});
  }
  return pairs;
}

int RunStats(localdb::Db& db, const config::Config& c, int columns) {
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    std::cout << fmt::format("Cannot load cursor: {}", cursor.error().text);
    // These early failures print without a line end and still return 0.
    return 0;
  }
  // Stats are always computed for the item at "//you", resolved from the cursor.
  auto you = interactions::address::ParseAndFindAddress(db, *cursor, "//you");
  if (!you) {
    std::cout << fmt::format("Failed to parse address given: {}", you.error().text);
    return 0;
  }
  auto inputs = interactions::estimators::ReadStatsInputs(db, *you);
  if (!inputs) {
    std::cout << fmt::format("Could not get stats: {}", inputs.error().text);
    return 0;
  }
  const auto& diff = inputs->EstimatesVsDifficulty;
  const auto& prio = inputs->EstimatesVsPriority;
  const auto& est_logged = inputs->EstimateVsLogged;
  const auto& diff_logged = inputs->DiffVsLogged;
  logPoints(diff, prio);
  const WorkWeek week = c.Week();

  // Both estimate charts render side by side within the terminal width, and each one falls back to
  // its own "No data!" box.
  std::cout << charts::RenderSideBySideWithin(estimateChart(diff, kDiffTitle, "Diff", week),
                                              estimateChart(prio, kPrioTitle, "Prio", week), 10,
                                              columns)
            << "\n";

  // The RMSE of logged minus estimated time, formatted as a duration with the work week, or
  // "Insufficient data!" when there are fewer than kMinPoints pairs.
  std::string summary = fmt::format(
      kRmseLine, est_logged.size() < kMinPoints
                     ? std::string(kInsufficient)
                     : parsers::DurationSummaryString(charts::RootMeanSquaredError(est_logged), week));
  // Model fitting needs kMinPoints difficulties; with fewer, both model lines read "Insufficient
  // data!".
  if (diff_logged.Difficulties.size() < kMinPoints) {
    summary += fmt::format(kModelLine, kInsufficient);
    summary += fmt::format(kModelRmseLine, kInsufficient);
  } else {
    using interactions::estimators::FitFailure;
    // Saves the best fitted model as a side effect. The failed step picks the message, and either
    // failure returns 0 before the summary is printed.
    auto best = interactions::estimators::FitAndSaveBestModel(db, diff_logged);
    if (!best) {
      const std::string& cause = best.error().Cause.text;
      std::cout << (best.error().At == FitFailure::Step::kFit
                        ? fmt::format("Err: {}", cause)
                        : fmt::format("Could not save estimator: {}", cause));
      return 0;
    }
    summary += fmt::format(kModelLine, best->Name);
    // The fit error is scaled by 1e9 into saturating nanoseconds, so an error of 1.5 becomes 1.5e9
    // ns.
    summary += fmt::format(
        kModelRmseLine,
        parsers::DurationSummaryString(charts::SaturatingNanoseconds(best->Fit.Error * 1e9), week));
    std::string chart = charts::RenderFloat64BarChart(
        pairUp(diff_logged), 42, 6, "Logged vs Difficulty Distribution", "Diff", "Log", week);
    std::cout << charts::RenderSideBySide(chart, "", 5) << "\n";
  }
  // Only the summary box is wrapped to the terminal width; the "No data!" boxes pass no width.
  std::cout << "\n" << box("Summarized stats", summary, columns) << "\n";
  return 0;
}

}  // namespace

void RegisterStats(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app =
      set.Add(nullptr, "stats", "Calculate and show user stats.", [&set] {
        return RunStats(set.Database(), set.Settings(), set.Columns());
      });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
