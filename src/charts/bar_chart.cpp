/*
 * Draws text bar charts as a vector of lines joined by "\n". RenderBarChart averages duration
 * stats over the key ranges from ListToBucketLists and ReBucket, and scales each bar to the
 * largest single duration. RenderFloat64BarChart averages seconds per BucketFloat64 bucket and
 * scales to YMax. Both use BarHeight for heights and then emit the title, a top label row, one row
 * per tick from the top down, the axis and the range labels. Column carries each bar's label and
 * height so that rows can be drawn top-down.
 */
#include "charts/bar_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "charts/chart_numbers.h"
#include "charts/rebucket.h"
#include "logger/logger.h"
#include "parsers/duration_parser.h"

namespace vintu::charts {
namespace {

// These are the labelled ticks; the chart has 5 × tick_len rows, for example 15 when tick_len is
// 3.
constexpr int kTickRows = 5;

struct Column {
  std::string label;  // the average as a duration summary
  int height = 0;
};

std::string summary(Duration d, const WorkWeek& week) {
  return parsers::DurationSummaryString(d, week);
}

// Joins the lines with "\n".
std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += lines[i];
  }
  return out;
}

}  // namespace

std::string RenderBarChart(const std::vector<EstDiffStat>& stats, int tick_len,
                           std::string_view title, std::string_view x_lab, std::string_view y_lab,
                           const WorkWeek& week) {
  // Raising tick_len to at least 1 keeps the i % tick_len tests below from dividing by zero.
  tick_len = std::max(tick_len, 1);
  const int total = kTickRows * tick_len;
  ReBucketed ranges = ReBucket(ListToBucketLists(stats));
  const Duration max = MaxOfMap(ranges.Buckets);

  std::vector<Column> columns;
  for (const auto& [key, values] : ranges.Buckets) {
    long double sum = 0;  // exact for sums below 2⁶⁴
    for (Duration d : values) sum += static_cast<long double>(d.count());
    const double avg = static_cast<double>(sum / static_cast<long double>(values.size()));
    // Height is relative to the largest single duration, not the largest average, so a range of
    // mixed values may not reach the top; with averages 1h, 2h and 30m, a maximum of 2h and 5
    // rows, the heights are 3, 5 and 1.
    columns.push_back({summary(SaturatingNanoseconds(avg), week),
                       BarHeight(avg, static_cast<double>(max.count()), total)});
  }

  std::vector<std::string> lines{"", fmt::format(" {:>4}. {}", y_lab, title), ""};
  std::string top = "     ";
  for (const Column& c : columns)
    top += c.height >= total ? fmt::format(" {:>5} ", c.label) : "     ";
  lines.push_back(std::move(top));
  for (int i = total; i >= 1; --i) {
    // A tick label is max / total × i; with a maximum of 2h, 5 rows and i = 4 it reads 1.6h.
    std::string row =
        i % tick_len == 0
            ? fmt::format(
                  " {:>5}│",
                  summary(SaturatingNanoseconds(static_cast<double>(max.count()) / total * i), week))
            : std::string("      │");
    for (const Column& c : columns) {
      if (c.height >= i) {
        row += "  ▒  ";
      } else if (c.height == i - 1) {
        row += fmt::format("{:>5}", c.label);
      } else {
        row += "     ";
      }
    }
    lines.push_back(std::move(row));
  }
  std::string axis = "      └";
  for (std::size_t i = 0; i < columns.size(); ++i) axis += "─────";
  axis += fmt::format(" {:>4}.", x_lab);
  lines.push_back(std::move(axis));
  std::string labels = "      ";
  for (const auto& [key, values] : ranges.Buckets) {
    // A positive Interval means each bucket spans several keys; the end is clamped so that key +
    // Interval cannot overflow, and key 9 with interval 1 reads "9-10".
    if (ranges.Interval > 0) {
      constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
      const int64_t last = key > kMax - ranges.Interval ? kMax : key + ranges.Interval;
      labels += fmt::format("  {}-{}", key, last);
    } else {
      labels += fmt::format("   {} ", key);
    }
  }
  lines.push_back(std::move(labels));
  return join(lines);
}

std::string RenderFloat64BarChart(const std::vector<libs::bucketed_data::Point>& data,
                                  int total_ticks, int tick_len, std::string_view title,
                                  std::string_view x_lab, std::string_view y_lab,
                                  const WorkWeek& week) {
  tick_len = std::max(tick_len, 1);
  // total_ticks is used as given; only tick_len is clamped.
  const int total = total_ticks;
  libs::bucketed_data::BucketedData buckets = libs::bucketed_data::BucketFloat64(data);
  buckets.Diagnostics();

  std::vector<Column> columns;
  const std::vector<double> starts = buckets.BucketList();
  for (double start : starts) {
    logger::Infof("{:f}", start);
    const std::vector<double>& ys = buckets.Buckets[start];
    double avg = 0;
    int height = 0;
    // An empty bucket, or a YMax of 0, gives an average of 0 and height 0, so its "0s" label sits
    // on the bottom row.
    if (!ys.empty() && buckets.YMax != 0) {
      double sum = 0;
      for (double y : ys) sum += y;
      avg = sum / static_cast<double>(ys.size());
      height = BarHeight(avg, buckets.YMax, total);
    }
    // The y values are seconds, so they are scaled to nanoseconds for the summary.
    columns.push_back({summary(SaturatingNanoseconds(avg * 1e9), week), height});
  }

  std::vector<std::string> lines{"", fmt::format(" {:>4}. {}", y_lab, title), ""};
  std::string top = "           ";
  for (const Column& c : columns) {
    top += c.height >= total ? fmt::format("   {:>5}   ", c.label) : "          ";
  }
  lines.push_back(std::move(top));
  for (int i = total; i >= 1; --i) {
    std::string row = i % tick_len == 0
                          ? fmt::format(" {:>5}│", summary(SaturatingSeconds(SaturatingInt64(
                                                       std::floor(buckets.YMax / total * i))),
                                                   week))
                          : std::string("      │");
    for (const Column& c : columns) {
      if (c.height >= i) {
        row += "    ▒▒▒    ";
      } else if (c.height == i - 1) {
        row += fmt::format("   {:>5}   ", c.label);
      } else {
        row += "           ";
      }
    }
    lines.push_back(std::move(row));
  }
  std::string axis = "      └";
  for (std::size_t i = 0; i < columns.size(); ++i) axis += "───────────";
  axis += fmt::format(" {:>4}.", x_lab);
  lines.push_back(std::move(axis));
  std::string labels = "       ";
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // The last bucket is closed because it includes the largest x.
    const char* format = i + 1 == starts.size() ? " [{:3.1f}-{:3.1f}] " : " [{:3.1f}-{:3.1f}) ";
    labels += fmt::format(fmt::runtime(format), starts[i], starts[i] + buckets.Interval);
  }
  lines.push_back(std::move(labels));
  return join(lines);
}

}  // namespace vintu::charts
