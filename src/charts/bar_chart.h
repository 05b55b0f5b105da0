// Vertical bar charts drawn with text: one for integer keys with duration
// values (estimates by difficulty or priority), one for real-valued points
// (logged seconds by difficulty). Each returns its lines joined by "\n",
// without a final line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "libs/bucketed_data/bucketed_data.h"
#include "types/types.h"

namespace vintu::charts {

// The average duration of each key range of ReBucket(ListToBucketLists(stats))
// as a bar of up to 5 × tick_len rows, scaled to the largest single duration.
// Lines: "", " {:>4}. {}" (y_lab, title), "", a line for the averages of bars
// that reach the top, one row per tick from the top (the axis labelled every
// tick_len rows), the x axis ending in " {:>4}." (x_lab), and the range labels
// ("  {}-{}", or "   {} " for one key). A bar is "▒" in the middle of a
// five-column cell with its average (a duration summary) right above it.
// Durations are summarised in `week`. REQUIRES: tick_len >= 1 (a smaller
// value is taken as 1).
std::string RenderBarChart(const std::vector<EstDiffStat>& stats, int tick_len,
                           std::string_view title, std::string_view x_lab, std::string_view y_lab,
                           const WorkWeek& week);

// The mean y of each of the five buckets of BucketFloat64(data) as a bar of
// up to total_ticks rows, scaled to the largest y; y values are seconds and
// are labelled as durations. Lines as RenderBarChart's, with eleven-column
// cells and bars of "▒▒▒", and the bucket labels " [{:3.1f}-{:3.1f}) " (the last
// one closed, " [{:3.1f}-{:3.1f}] "). Logs the buckets at info level.
// Durations are summarised in `week`. REQUIRES: tick_len >= 1 (a smaller
// value is taken as 1).
std::string RenderFloat64BarChart(const std::vector<libs::bucketed_data::Point>& data,
                                  int total_ticks, int tick_len, std::string_view title,
                                  std::string_view x_lab, std::string_view y_lab,
                                  const WorkWeek& week);

}  // namespace vintu::charts
