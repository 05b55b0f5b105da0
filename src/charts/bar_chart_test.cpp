/*
 * Checks both renderers against complete expected charts, and against line counts and chosen lines
 * for grouped keys, a single key, all-zero values and extreme values. All cases use a 7-day,
 * 24-hour WorkWeek. Lines splits the output at "\n" so tests can index rows, where the first tick
 * row is at index 4.
 */
#include "charts/bar_chart.h"

#include <chrono>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

namespace vintu::charts {
namespace {

// The built-in calendar: weeks of 7 days of 24 hours.
constexpr WorkWeek kWeek{7, 24};

using std::chrono::hours;
using std::chrono::minutes;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RenderBarChart, DrawsAveragesOverTheirBars) {
  // Key 1 averages 1h, key 2 is 2h and key 3 is 30m, with a maximum of 2h over 5 rows, giving
  // heights 3, 5 and 1; so 2.0h sits on the top line, 1.0h on row 4 and 30.0m on row 2.
  std::vector<EstDiffStat> stats{{1, hours(1)}, {2, hours(2)}, {1, hours(1)}, {3, minutes(30)}};
  EXPECT_EQ(
      "\n"
      "  Est. T\n"
      "\n"
      "            2.0h      \n"
      "  2.0h│       ▒       \n"
      "  1.6h│ 1.0h  ▒       \n"
      "  1.2h│  ▒    ▒       \n"
      " 48.0m│  ▒    ▒  30.0m\n"
      " 24.0m│  ▒    ▒    ▒  \n"
      "      └─────────────── Diff.\n"
      "         1    2    3 ",
      RenderBarChart(stats, 1, "T", "Diff", "Est", kWeek));
}

TEST(RenderBarChart, GroupsTenKeysInPairsAndLabelsEveryThirdRow) {
  std::vector<EstDiffStat> stats;
  for (int d = 1; d <= 10; ++d) stats.push_back({d, hours(d)});
  std::vector<std::string> lines = Lines(RenderBarChart(stats, 3, "T", "Diff", "Est", kWeek));
  ASSERT_EQ(21u, lines.size());  // 4 head lines, 15 rows, axis, labels
  // Ten keys are regrouped into pairs, so each label spans two keys.
  EXPECT_EQ("        1-2  3-4  5-6  7-8  9-10", lines.back());
  for (int row = 15; row >= 1; --row) {
    SCOPED_TRACE(row);
    // Row 15, the top row, is at index 4 and row 1 at index 18; only rows divisible by 3 carry a
    // tick label.
    const std::string& line = lines[4 + 15 - row];
    EXPECT_EQ(row % 3 != 0, line.rfind("      │", 0) == 0) << line;
  }
  // The top tick is max / 15 × 15, the 10-hour estimate.
  EXPECT_EQ(" 10.0h│", lines[4].substr(0, 9));  // the top row: the largest estimate
}

TEST(RenderBarChart, EqualKeysShowOneColumn) {
  // Six equal entries leave a single key, labelled with the one-key form "   4 ".
  std::vector<EstDiffStat> stats(6, EstDiffStat{4, hours(2)});
  std::vector<std::string> lines = Lines(RenderBarChart(stats, 1, "T", "Diff", "Est", kWeek));
  // The bar reaches the full 5 rows, so its label is on the top line.
  EXPECT_EQ("       2.0h ", lines[3]);
  EXPECT_EQ("  2.0h│  ▒  ", lines[4]);
  EXPECT_EQ("      └───── Diff.", lines[9]);
  EXPECT_EQ("         4 ", lines[10]);
}

TEST(RenderBarChart, ExtremeValuesStayBounded) {
  const int64_t big = std::numeric_limits<int64_t>::max();
  // Keys and durations at the int64 limits exercise the long double sum, the saturating
  // conversions and the clamped range end; only the line count is checked.
  std::vector<EstDiffStat> stats{{0, Duration{big}},        {big, Duration{big}},
                                 {big - 1, Duration{-big}}, {5, Duration{0}},
                                 {big / 2, Duration{1}},    {big / 3, Duration{big}}};
  std::vector<std::string> lines = Lines(RenderBarChart(stats, 3, "T", "Diff", "Est", kWeek));
  EXPECT_EQ(21u, lines.size());
  // All estimates zero: no bars, every label on the lowest row.
  std::vector<EstDiffStat> zeros(6, EstDiffStat{1, Duration{0}});
  zeros[0].Difficulty = 2;
  lines = Lines(RenderBarChart(zeros, 1, "T", "Diff", "Est", kWeek));
  // With a maximum of 0, every height is 0 and every label lands on row 1, index 8; substr(2)
  // skips the padding in front of the tick label.
  EXPECT_EQ("  0s│   0s   0s", lines[8].substr(2));
}

TEST(RenderFloat64BarChart, FiveBucketsWithTheEmptyOneOnTheFloor) {
  // The labels show five buckets of width 1.4 from 1 to 8; with a YMax of 600 s over 6 rows, the
  // 90 s, 180 s, 300 s and 600 s averages give heights 1, 2, 3 and 6. The empty fourth bucket
  // shows "0s" on the floor, and ticks every 3 rows read 10.0m and 5.0m.
  std::vector<libs::bucketed_data::Point> data{{1, 60}, {2, 120}, {3, 180}, {5, 300}, {8, 600}};
  EXPECT_EQ(
      "\n"
      "  Log. T\n"
      "\n"
      "                                                      10.0m   \n"
      " 10.0m│                                                ▒▒▒    \n"
      "      │                                                ▒▒▒    \n"
      "      │                          5.0m                  ▒▒▒    \n"
      "  5.0m│               3.0m       ▒▒▒                   ▒▒▒    \n"
      "      │    1.5m       ▒▒▒        ▒▒▒                   ▒▒▒    \n"
      "      │    ▒▒▒        ▒▒▒        ▒▒▒          0s       ▒▒▒    \n"
      "      └─────────────────────────────────────────────────────── Diff.\n"
      "        [1.0-2.4)  [2.4-3.8)  [3.8-5.2)  [5.2-6.6)  [6.6-8.0] ",
      RenderFloat64BarChart(data, 6, 3, "T", "Diff", "Log", kWeek));
}

TEST(RenderFloat64BarChart, ZeroAndHugeValuesStayBounded) {
  // All x equal gives a single zero-width bucket, and all y zero gives height 0; 48 lines are 4
  // head lines, 42 rows, the axis and the labels, with row 1 at index 45.
  std::vector<libs::bucketed_data::Point> zeros(6, {2, 0});
  std::vector<std::string> lines = Lines(RenderFloat64BarChart(zeros, 42, 6, "T", "Diff", "Log", kWeek));
  ASSERT_EQ(48u, lines.size());
  EXPECT_EQ("      │      0s   ", lines[45]);
  EXPECT_EQ("        [2.0-2.0] ", lines[47]);

  // 9.3e9 seconds is beyond the int64 nanosecond range and must saturate, and the huge x stretches
  // the buckets; only the line count is checked.
  std::vector<libs::bucketed_data::Point> huge{{0, 9.3e9}, {1e18, -9.3e9}, {3, 1}, {4, 2}, {5, 3}};
  lines = Lines(RenderFloat64BarChart(huge, 42, 6, "T", "Diff", "Log", kWeek));
  EXPECT_EQ(48u, lines.size());
}

}  // namespace
}  // namespace vintu::charts
