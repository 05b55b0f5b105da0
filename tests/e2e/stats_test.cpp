// End-to-end: stats fits and stores estimators; calc estimates from the newest.
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "libs/textbox/terminal_text.h"
#include "testutil/run_vintu.h"

namespace vintu {
namespace {

using testutil::Scratch;

// stats on a fresh database.
constexpr char kFreshStats[] =
    "╭ Estimate vs. Difficulty Distribution ─────────────╮          ╭ Estimate vs. Priority "
    "Distribution ───────────────╮\n"
    "│ No data! Need at least 6 data points with S=Done. │          │ No data! Need at least 6 "
    "data points with S=Done. │\n"
    "╰───────────────────────────────────────────────────╯          "
    "╰───────────────────────────────────────────────────╯\n"
    "\n"
    "╭ Summarized stats ────────────────────────────────────────────────────────────╮\n"
    "│                                                                              │\n"
    "│ Root Mean Squared Error (Logged - Estimated): Insufficient data!             │\n"
    "│ Model that best describes your Difficulty vs Logged time: Insufficient data! │\n"
    "│ Root Mean Squared Error of Difficulty vs Logged model: Insufficient data!    │\n"
    "│                                                                              │\n"
    "╰──────────────────────────────────────────────────────────────────────────────╯\n";

// Runs `sql` read-write on the scratch database; returns SQLite's error text or "".
std::string Exec(const Scratch& s, const std::string& sql) {
  // Opens only an existing file, read-write and without creating it, so a missing database yields
  // "cannot open" and not a new empty file.
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2(s.File("database.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open";
  } else {
    char* message = nullptr;
    // When sqlite3_exec fails it sets message to text that must be released with sqlite3_free.
    // Freeing a null pointer does nothing, so the free below runs on both paths.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message != nullptr ? message : "error";
    }
    sqlite3_free(message);
  }
  // sqlite3_close accepts a null handle and a handle from a failed open, so the database is closed
  // on every path.
  sqlite3_close(db);
  return error;
}

// Gives wall-clock seconds since the epoch. The tests use it for created_at, and the offsets they
// add decide which stored estimator row is the newest.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Items with difficulty 1 … n, an estimate of 1h and logged time
// ⌊30·e^d + 600⌋ seconds: exponential growth.
void AddExponentialItems(const Scratch& s, int n) {
  // For d = 1 the logged time is ⌊30·2.718 + 600⌋ = 681 s, and for d = 2 it is ⌊221.7 + 600⌋ = 821
  // s. The priority cycles through d % 3.
  for (int d = 1; d <= n; ++d) {
    std::string logged = fmt::format("{}s", static_cast<int64_t>(30 * std::exp(d) + 600));
    auto add = s.Run({"add", "-t", fmt::format("Item {}", d), "-d", std::to_string(d), "-p",
                      std::to_string(d % 3), "-e", "1h", "-l", logged, "--open-interval=false"});
    // ASSERT_EQ inside a void helper returns from the helper only. The calling test goes on, with
    // the failure recorded.
    ASSERT_EQ(0, add.status) << add.out << add.err;
  }
}

TEST(E2EStats, FreshDatabaseHasNoDataAndStoresNothing) {
  Scratch s;
  // On a fresh database, stats prints both empty charts and a summary that reports insufficient
  // data throughout, with nothing on standard error.
  auto run = s.Run({"stats"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(kFreshStats, run.out);
  EXPECT_EQ("", run.err);
  // With no data nothing is fitted, so no estimator row is stored.
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM estimators"));
}

TEST(E2EStats, ANarrowTerminalGetsTheChartsStackedAndTheSummaryWrapped) {
  Scratch s;
  testutil::RunOptions o;
  o.set_env = {{"NO_COLOR", "1"}};
  // terminal = true with columns = 60 makes the program see a 60-column terminal. NO_COLOR keeps
  // colour codes out of the output so that widths can be measured.
  o.terminal = true;
  o.columns = 60;
  auto run = s.Run({"stats"}, o);
  EXPECT_EQ(0, run.status);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Terminal output may end lines with \r\n, so the \r is dropped before measuring.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // DisplayWidth measures columns rather than bytes, which matters for the box-drawing
    // characters that take several bytes each.
    EXPECT_LE(libs::textbox::DisplayWidth(line), 60) << line;
  }
  EXPECT_NE(std::string::npos, run.out.find("Estimate vs. Difficulty Distribution")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("Estimate vs. Priority Distribution")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("Summarized stats")) << run.out;
  // Words are wrapped whole.
  EXPECT_NE(std::string::npos, run.out.find("Insufficient")) << run.out;
  // A terminal wide enough keeps the piped form.
  o.columns = 200;
  // At 200 columns the two charts fit side by side, so once \r is removed the output equals the
  // piped kFreshStats.
  std::string wide = s.Run({"stats"}, o).out;
  std::erase(wide, '\r');
  EXPECT_EQ(kFreshStats, wide);
}

TEST(E2EStats, FivePointsAreTooFewSixAreEnough) {
  Scratch s;
  // Five items with difficulties 1 to 5 are one short of the six points the message asks for.
  AddExponentialItems(s, 5);
  auto five = s.Run({"stats"});
  EXPECT_EQ(0, five.status);
  EXPECT_NE(std::string::npos, five.out.find("No data! Need at least 6 data points with S=Done."));
  EXPECT_NE(std::string::npos, five.out.find("Model that best describes your Difficulty vs Logged "
                                             "time: Insufficient data!"));
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM estimators"));

  // The sixth point is a second difficulty-1 item, so the six points need not have distinct
  // difficulties.
  AddExponentialItems(s, 1);  // a sixth point
  auto six = s.Run({"stats"});
  EXPECT_EQ(0, six.status);
  EXPECT_EQ(std::string::npos, six.out.find("No data!")) << six.out;
  EXPECT_NE(std::string::npos, six.out.find("  Est. Estimate vs. Difficulty Distribution"));
  EXPECT_NE(std::string::npos, six.out.find("  Est. Estimate vs. Priority Distribution"));
  EXPECT_NE(std::string::npos, six.out.find("  Log. Logged vs Difficulty Distribution"));
  // The first successful fit stores one estimator row.
  EXPECT_EQ("1", s.Query("SELECT count(*) FROM estimators"));
}

TEST(E2EStats, ExponentialDataStoresAnExponentialModelPerRun) {
  Scratch s;
  // Seven points that follow 30·e^d + 600 make the exponential the best-fitting model in the
  // summary.
  AddExponentialItems(s, 7);
  auto first = s.Run({"stats"});
  EXPECT_EQ(0, first.status);
  EXPECT_NE(
      std::string::npos,
      first.out.find("Model that best describes your Difficulty vs Logged time: exponential "))
      << first.out;
  EXPECT_NE(std::string::npos, first.out.find("Root Mean Squared Error (Logged - Estimated): "));
  EXPECT_EQ("exp", s.Query("SELECT model_type FROM estimators"));
  // Each stats run stores a new row, so a second run makes two.
  ASSERT_EQ(0, s.Run({"stats"}).status);
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM estimators"));

  // 30·e² + 600 seconds.
  auto calc = s.Run({"calc", "2"});
  EXPECT_EQ(0, calc.status) << calc.err;
  // calc 2 evaluates the newest stored model: 30·e² + 600 ≈ 821.7 s, printed as 13m41s with no
  // trailing newline.
  EXPECT_EQ("13m41s", calc.out);
}

TEST(E2EStats, EqualDifficultiesChartOneColumnAndFailTheFit) {
  Scratch s;
  // All six items share difficulty 3, and each has an estimate equal to its logged time.
  for (int i = 1; i <= 6; ++i) {
    std::string hours = fmt::format("{}h", i);
    ASSERT_EQ(
        0, s.Run({"add", "-t", "X", "-d", "3", "-e", hours, "-l", hours, "--open-interval=false"})
               .status);
  }
  auto run = s.Run({"stats"});
  EXPECT_EQ(0, run.status);
  // One column for the one difficulty, then the failed fit ends the command.
  EXPECT_NE(std::string::npos, run.out.find("      └───── Diff.")) << run.out;
  // The charts are drawn before the fit is tried, so a single column labelled 3 still appears.
  EXPECT_NE(std::string::npos, run.out.find("\n         3 ")) << run.out;
  const std::string err = "Err: matrix is not invertible, 0 determinant";
  ASSERT_GE(run.out.size(), err.size());
  // The error is the last thing printed, with no newline after it, and the summary box never
  // follows.
  EXPECT_EQ(err, run.out.substr(run.out.size() - err.size()));
  EXPECT_EQ(std::string::npos, run.out.find("Summarized stats"));
  // A failed fit stores no estimator row.
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM estimators"));
}

TEST(E2ECalc, UsesTheNewestStoredModel) {
  Scratch s;
  const int64_t now = NowSeconds();
  // Two linear rows, the second 50 seconds newer. calc must use the second, with param_1 3600 as
  // slope and param_2 1800 as intercept.
  ASSERT_EQ("", Exec(s, fmt::format("INSERT INTO estimators (model_type, param_1, param_2, "
                                    "param_3, created_at) VALUES ('linear', 60, 0, 0, {}), "
                                    "('linear', 3600, 1800, 0, {})",
                                    now - 100, now - 50)));
  // 3600·2 + 1800 = 9000 s = 2h30m. 1e0 parses as 1, giving 5400 s = 1h30m, and −1 gives −1800 s =
  // −30m.
  EXPECT_EQ("2h30m", s.Run({"calc", "2"}).out);
  EXPECT_EQ("1h30m", s.Run({"calc", "1e0"}).out);
  EXPECT_EQ("-30m", s.Run({"calc", "-1"}).out);

  // A quadratic model stored later wins, with its three parameters.
  ASSERT_EQ("", Exec(s, fmt::format("INSERT INTO estimators (model_type, param_1, param_2, "
                                    "param_3, created_at) VALUES ('quadratic', 60, 60, 60, {})",
                                    now - 10)));
  // The quadratic row is 10 seconds before now, so it is newer than both linear rows.
  auto calc = s.Run({"calc", "3"});
  EXPECT_EQ(0, calc.status);
  EXPECT_EQ("13m", calc.out);  // 9·60 + 3·60 + 60 seconds
}

TEST(E2ECalc, FailuresAreFatalWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // These cases run before any estimator row exists, so only the last one gets past argument
  // parsing and fails on the empty table. 1e309 overflows a double and nan is not a number, so
  // both are refused just like text.
  const Case no_model[] = {
      {{"calc"}, "FTL Missing argument.\n"},
      {{"calc", "abc"},
       "FTL Argument must be a number. error=\"parsing \\\"abc\\\": invalid syntax\"\n"},
      {{"calc", "1e309"}, "FTL Argument must be a number."},
      {{"calc", "nan"}, "FTL Argument must be a number."},
      {{"calc", "2"}, "FTL No estimator found. error=\"sql: no rows in result set\"\n"},
  };
  Scratch s;
  for (const Case& c : no_model) {
    SCOPED_TRACE(c.message);
    auto run = s.Run(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
  }

  // Stored parameters that are infinite, or an estimate beyond ~292 years.
  ASSERT_EQ("", Exec(s, fmt::format("INSERT INTO estimators (model_type, param_1, param_2, "
                                    "param_3, created_at) VALUES ('linear', 1e999, 0, 0, {})",
                                    NowSeconds())));
  // SQLite stores 1e999 as infinity. Both inputs fail: at 2 the product is infinite, and at 0
  // infinity times zero is not a number either.
  for (const char* x : {"2", "0"}) {
    SCOPED_TRACE(x);
    auto run = s.Run({"calc", x});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos,
              run.err.find("FTL Estimate out of range. error=\"estimate out of range\"\n"))
        << run.err;
  }
  ASSERT_EQ("", Exec(s, fmt::format("INSERT INTO estimators (model_type, param_1, param_2, "
                                    "param_3, created_at) VALUES ('exp', 1, 0, 0, {})",
                                    NowSeconds() + 10)));
  // The exp row was stored 10 seconds ahead, so it is the newest, and at 1000 its estimate exceeds
  // the printable range.
  auto huge = s.Run({"calc", "1000"});
  EXPECT_EQ(1, huge.status);
  EXPECT_NE(std::string::npos, huge.err.find("FTL Estimate out of range.")) << huge.err;
  // NULL parameters (SQLite's form of a stored NaN) read as 0.
  ASSERT_EQ("", Exec(s, fmt::format("INSERT INTO estimators (model_type, param_1, param_2, "
                                    "param_3, created_at) VALUES ('linear', NULL, NULL, 0, {})",
                                    NowSeconds() + 20)));
  // The NULL row is 20 seconds ahead and so is the newest. With both parameters read as 0, the
  // estimate is 0s.
  auto zero = s.Run({"calc", "5"});
  EXPECT_EQ(0, zero.status);
  EXPECT_EQ("0s", zero.out);
}

TEST(E2EStats, TenThousandHugeLoggedTimesGiveAFiniteSummary) {
  Scratch s;
  // Logged times near the end of the nanosecond range, estimates near its start.
  std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
      "INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, "
      "difficulty, estimate, category, tag, message, flags, time_opened, time_closed, "
      "created_at, updated_at) "
      "SELECT 'item' || i, '', 0, '', 'x', 'Done', 9223372036854775807 - i, i % 5, i % 13, "
      "-9223372036854775807 + i, 'MissingCat', '', '', 1|4|8|16, 0, 0, 0, 0 FROM n";
  // 9223372036854775807 is the largest 64-bit integer, so logged times sit just below it and
  // estimates just above the smallest value. The 10000 done items are written straight into tree,
  // which avoids 10000 runs of add.
  ASSERT_EQ("", Exec(s, sql));
  auto run = s.Run({"stats"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_NE(std::string::npos, run.out.find("Summarized stats")) << run.out;
  // Neither "nan" nor "inf" appears, so the summary figures stay finite despite the extreme
  // inputs.
  EXPECT_EQ(std::string::npos, run.out.find("nan")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("inf")) << run.out;
  EXPECT_EQ("1", s.Query("SELECT count(*) FROM estimators"));
  auto calc = s.Run({"calc", "3"});
  // calc succeeds on the model stored from this extreme data.
  EXPECT_EQ(0, calc.status) << calc.err;
}

}  // namespace
}  // namespace vintu
