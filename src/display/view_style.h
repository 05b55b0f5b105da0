// How a view is drawn: the work week its durations are written in and the
// run's colours.
#pragma once

#include "colormgmt/colormgmt.h"
#include "types/time.h"

namespace vintu::display {

// The fewest columns of text a description box is given, however narrow the
// terminal.
inline constexpr int kNarrowestText = 24;

struct ViewStyle {
  WorkWeek Week;
  colormgmt::Palette Colors = colormgmt::kPlain;
  // The time running timers are shown at, as the time since they started;
  // unset: running timers are not shown (output that is not a terminal).
  Time Now = kUnsetTime;
  // The terminal's columns: description boxes narrower than what they would
  // take fit them (no narrower than kNarrowestText columns of text); 0: no
  // limit (output that is not a terminal), boxes keep their widths.
  int Width = 0;
};

}  // namespace vintu::display
