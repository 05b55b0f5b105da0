// Decimal integers as typed on the command line: an optional sign and
// digits, nothing else, within a signed range of `bits` bits.
#pragma once

#include <cstdint>
#include <string_view>

#include "types/error.h"

namespace vintu::parsers {

// Errors: `parsing "<text>": invalid syntax` for anything but an optional
// sign followed by digits; `parsing "<text>": value out of range` beyond the range.
Result<int64_t> ParseInteger(std::string_view text, int bits = 64);

}  // namespace vintu::parsers
