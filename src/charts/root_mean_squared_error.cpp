/*
 * Sums the squared differences in 128 bits when that fits and falls back to unbounded cpp_int when
 * the sum overflows. The mean is floored before the integer square root is taken.
 */
#include "charts/root_mean_squared_error.h"

#include <limits>
#include <optional>

#include <boost/multiprecision/cpp_int.hpp>

namespace vintu::charts {
namespace {

using boost::multiprecision::cpp_int;
__extension__ using Int128 = __int128;
__extension__ using Unsigned128 = unsigned __int128;

// The sum of the squared differences in 128 bits, which holds every square
// exactly; nullopt when the sum itself would overflow.
std::optional<Unsigned128> sumOfSquaresIn128Bits(
    const std::vector<std::pair<int64_t, int64_t>>& stats) {
  Unsigned128 sum = 0;
  for (const auto& [first, second] : stats) {
    // An int64 difference can reach 2⁶⁴ − 1 in magnitude, so it is taken in 128 bits, where its
    // square, below 2¹²⁸, still fits.
    const Int128 d = static_cast<Int128>(first) - second;
    const auto magnitude = static_cast<Unsigned128>(d < 0 ? -d : d);
    if (__builtin_add_overflow(sum, magnitude * magnitude, &sum)) return std::nullopt;
  }
  return sum;
}

cpp_int sumOfSquares(const std::vector<std::pair<int64_t, int64_t>>& stats) {
  // The exact cpp_int sum is computed only when the 128-bit sum overflowed.
  if (auto sum = sumOfSquaresIn128Bits(stats)) return cpp_int(*sum);
  cpp_int sum = 0;
  for (const auto& [first, second] : stats) {
    const cpp_int d = cpp_int(first) - second;
    sum += d * d;
  }
  return sum;
}

}  // namespace

Duration RootMeanSquaredError(const std::vector<std::pair<int64_t, int64_t>>& stats) {
  if (stats.empty()) return Duration{0};
  const cpp_int root = boost::multiprecision::sqrt(cpp_int(sumOfSquares(stats) / stats.size()));
  // Differences near 2⁶⁴ can give a root above int64 max, which is held at max.
  if (root > std::numeric_limits<int64_t>::max()) {
    return Duration{std::numeric_limits<int64_t>::max()};
  }
  return Duration{root.convert_to<int64_t>()};
}

}  // namespace vintu::charts
