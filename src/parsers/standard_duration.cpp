/*
 * Formats durations as text. Each one is printed by its magnitude in an unsigned count, with a
 * minus sign added last. Under a second it uses ns, µs or ms with trimmed decimals; otherwise
 * hours, minutes and seconds. A separate coarse form prints elapsed time in whole minutes, hours
 * and days.
 */
#include "parsers/standard_duration.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

namespace vintu::parsers {
namespace {

// `value` / 10^digits, with the fraction's trailing zeros (and a bare point) dropped.
std::string Fraction(uint64_t value, int digits) {
  // For example, Fraction(1500, 3): scale 1000 gives "1", and the zero-padded "500" trims to "5",
  // giving "1.5".
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string text = fmt::format("{}", value / scale);
  std::string frac = fmt::format("{:0{}}", value % scale, digits);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) text += "." + frac;
  return text;
}

}  // namespace

std::string StandardDurationString(Duration d) {
  int64_t ns = d.count();
  if (ns == 0) return "0s";
  bool negative = ns < 0;
  // Negating in unsigned arithmetic gives INT64_MIN a magnitude, which has no signed counterpart.
  uint64_t u = negative ? uint64_t{0} - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
  std::string text;
  if (u < 1'000) {
    text = fmt::format("{}ns", u);
  } else if (u < 1'000'000) {
    text = Fraction(u, 3) + "µs";
  } else if (u < 1'000'000'000) {
    text = Fraction(u, 6) + "ms";
  } else {
    uint64_t seconds = u / 1'000'000'000;
    // The seconds field keeps the nanosecond remainder. 61000000001 ns gives 1 minute and
    // "1.000000001s".
    std::string secs = Fraction((seconds % 60) * 1'000'000'000 + u % 1'000'000'000, 9) + "s";
    uint64_t minutes = seconds / 60;
    if (minutes == 0) {
      text = secs;
    } else if (minutes < 60) {
      text = fmt::format("{}m{}", minutes, secs);
    } else {
      // Hours are never split into days. Zero minutes and seconds still print ("1h0m0s").
      text = fmt::format("{}h{}m{}", minutes / 60, minutes % 60, secs);
    }
  }
  return negative ? "-" + text : text;
}

std::string ElapsedString(Duration d) {
  // floor rounds down to the minute, and a negative duration clamps to 0.
  const int64_t minutes = std::max<int64_t>(0, std::chrono::floor<std::chrono::minutes>(d).count());
  if (minutes < 60) return fmt::format("{}m", minutes);
  if (minutes < 24 * 60) return fmt::format("{}h{:02}m", minutes / 60, minutes % 60);
  // For example, 51h59m is 3119 minutes: 2 days, and 3119 / 60 = 51, 51 % 24 = 3, giving "2d03h".
  return fmt::format("{}d{:02}h", minutes / (24 * 60), minutes / 60 % 24);
}

}  // namespace vintu::parsers
