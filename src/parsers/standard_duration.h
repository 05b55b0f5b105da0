// The standard duration text: hours, minutes and seconds ("1h30m0s", "2.5s"),
// or ms/µs/ns under one second ("1.5ms"); "0s" for zero; a leading minus for
// negative durations.
#pragma once

#include <string>

#include "types/time.h"

namespace vintu::parsers {

std::string StandardDurationString(Duration d);

// A running time to the whole minute below: "0m", "12m", "1h05m", and past a
// day "2d03h" (days of 24 hours); a negative duration (a clock set back)
// reads "0m".
std::string ElapsedString(Duration d);

}  // namespace vintu::parsers
