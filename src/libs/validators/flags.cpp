#include "libs/validators/flags.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace vintu::libs::validators {
namespace {

// True when `text` is an optional sign followed by base-10 digits only,
// within the range of int64_t, with a value of at least 0.
bool isNonNegativeInt64(std::string_view text) {
  // from_chars takes a leading '-' but not '+'; a '+' is dropped here, and
  // the remainder must then start with a digit.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return false;
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

Result<> ValidatePrio(bool is_set, std::string_view prio) {
  if (is_set && !isNonNegativeInt64(prio)) {
    return Fail("invalid priority: value must be a positive integer");
  }
  return {};
}

Result<> ValidateDifficulty(bool is_set, std::string_view diff) {
  if (is_set && !isNonNegativeInt64(diff)) {
    return Fail("invalid difficulty: value must be a positive integer");
  }
  return {};
}

}  // namespace vintu::libs::validators
