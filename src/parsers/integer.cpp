/*
 * Checks the syntax by hand, converts with std::from_chars, then bounds the value to the signed
 * range of `bits` bits.
 */
#include "parsers/integer.h"

#include <charconv>

#include <fmt/format.h>

namespace vintu::parsers {

Result<int64_t> ParseInteger(std::string_view text, int bits) {
  std::string_view digits = text;
  // The sign is stripped only for the digit check, so a bare "-" or "+" leaves nothing and fails.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  bool syntax_ok = !digits.empty();
  for (char c : digits) syntax_ok = syntax_ok && c >= '0' && c <= '9';
  if (!syntax_ok) return Fail(fmt::format("parsing \"{}\": invalid syntax", text));

  // from_chars refuses '+', so it is dropped before converting.
  std::string_view parse = text.front() == '+' ? text.substr(1) : text;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(parse.data(), parse.data() + parse.size(), value);
  // bits = 32 gives limit 2147483647 and a low end of -2147483648. 64 or more takes INT64_MAX
  // directly instead of shifting.
  int64_t limit = bits >= 64 ? INT64_MAX : (int64_t{1} << (bits - 1)) - 1;
  if (ec == std::errc::result_out_of_range || value > limit || value < -limit - 1) {
    return Fail(fmt::format("parsing \"{}\": value out of range", text));
  }
  return value;
}

}  // namespace vintu::parsers
