// The root mean squared difference of pairs of nanosecond counts, computed
// in unbounded integers.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "types/time.h"

namespace vintu::charts {

// ⌊√(Σ (first − second)² / n)⌋ with the division rounded down, computed
// without overflow; a result beyond the nanosecond range saturates at its
// end. No pairs: 0.
Duration RootMeanSquaredError(const std::vector<std::pair<int64_t, int64_t>>& stats);

}  // namespace vintu::charts
