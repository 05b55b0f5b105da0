// The standard duration text: hours, minutes and seconds ("1h30m0s", "2.5s"),
// or ms/µs/ns under one second ("1.5ms"); "0s" for zero; a leading minus for
// negative durations.
#pragma once

#include <string>

#include "types/time.h"

namespace vintu::parsers {

std::string StandardDurationString(Duration d);

}  // namespace vintu::parsers
