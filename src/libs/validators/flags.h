// Checks on the numeric item flags: priority and difficulty must be
// non-negative base-10 integers.
#pragma once

#include <string_view>

#include "types/error.h"

namespace vintu::libs::validators {

// No error when `is_set` is false. Otherwise `prio` must read as a base-10
// signed 64-bit integer (an optional sign, then digits, nothing else) that is
// at least 0; else the error "invalid priority: value must be a positive integer".
Result<> ValidatePrio(bool is_set, std::string_view prio);

// As ValidatePrio, with the error "invalid difficulty: value must be a positive integer".
Result<> ValidateDifficulty(bool is_set, std::string_view diff);

}  // namespace vintu::libs::validators
