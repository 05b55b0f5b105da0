// How a view is drawn: the work week its durations are written in and the
// run's colours.
#pragma once

#include "colormgmt/colormgmt.h"
#include "types/time.h"

namespace vintu::display {

struct ViewStyle {
  WorkWeek Week;
  colormgmt::Palette Colors = colormgmt::kPlain;
  // The time running timers are shown at, as the time since they started;
  // unset: running timers are not shown (output that is not a terminal).
  Time Now = kUnsetTime;
};

}  // namespace vintu::display
