// How a view is drawn: the work week its durations are written in and the
// run's colours.
#pragma once

#include "colormgmt/colormgmt.h"
#include "types/time.h"

namespace vintu::display {

struct ViewStyle {
  WorkWeek Week;
  colormgmt::Palette Colors = colormgmt::kPlain;
};

}  // namespace vintu::display
