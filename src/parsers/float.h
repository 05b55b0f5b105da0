// Decimal floating-point numbers as typed on the command line: "3", "2.5",
// "-.5", "1e1", within the range of a double.
#pragma once

#include <string_view>

#include "types/error.h"

namespace vintu::parsers {

// An optional sign, digits with an optional decimal point (at least one
// digit), then an optional exponent ("e" or "E", an optional sign, digits),
// nothing else; rounded to the nearest double, a value too small for a double
// gives 0. Errors: `parsing "<text>": invalid syntax` for any other text
// (also "inf", "nan" and hexadecimal forms); `parsing "<text>": value out of
// range` when the magnitude is beyond the largest double.
Result<double> ParseFloat(std::string_view text);

}  // namespace vintu::parsers
