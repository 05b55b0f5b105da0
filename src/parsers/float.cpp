/*
 * Parses a decimal number by first running a hand-written grammar check and then converting with
 * std::from_chars. The grammar check refuses forms such as "inf" and "nan" that from_chars
 * accepts. Overflow and underflow are told apart with strtod: overflow is an error, and underflow
 * keeps the small result.
 */
#include "parsers/float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace vintu::parsers {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits from `i`; returns how many there were.
std::size_t skipDigits(std::string_view text, std::size_t& i) {
  std::size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i - start;
}

// Digits before and after the point are counted together, so "1." and ".5" pass but "." alone
// fails. An exponent needs at least one digit of its own ("1e" fails), and the whole text must be
// consumed.
bool inGrammar(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = skipDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skipDigits(text, i) == 0) return false;
  }
  return i == text.size();
}

}  // namespace

Result<double> ParseFloat(std::string_view text) {
  if (!inGrammar(text)) return Fail(fmt::format("parsing \"{}\": invalid syntax", text));
  // from_chars refuses a leading '+', so it is stripped here and a '-' is left for from_chars. The
  // grammar guarantees at least one digit, so front() has a character to read.
  std::string_view number = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // On result_out_of_range, from_chars leaves `value` unset. strtod needs a NUL-terminated copy,
  // and returns HUGE_VAL on overflow or a tiny value or 0 on underflow, as for "1e-400".
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small: strtod tells them apart (HUGE_VAL or a value near 0).
    std::string copy(number);
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return Fail(fmt::format("parsing \"{}\": value out of range", text));
  } else if (ec != std::errc() || end != number.data() + number.size()) {
    return Fail(fmt::format("parsing \"{}\": invalid syntax", text));
  }
  return value;
}

}  // namespace vintu::parsers
