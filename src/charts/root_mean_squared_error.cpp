#include "charts/root_mean_squared_error.h"

#include <limits>

#include <boost/multiprecision/cpp_int.hpp>

namespace vintu::charts {

Duration RootMeanSquaredError(const std::vector<std::pair<int64_t, int64_t>>& stats) {
  if (stats.empty()) return Duration{0};
  using boost::multiprecision::cpp_int;
  cpp_int sum = 0;
  for (const auto& [first, second] : stats) {
    const cpp_int d = cpp_int(first) - second;
    sum += d * d;
  }
  const cpp_int root = boost::multiprecision::sqrt(cpp_int(sum / stats.size()));
  if (root > std::numeric_limits<int64_t>::max()) {
    return Duration{std::numeric_limits<int64_t>::max()};
  }
  return Duration{root.convert_to<int64_t>()};
}

}  // namespace vintu::charts
