#pragma once

namespace vintu::testutil {

// Whether these tests run under AddressSanitizer, where every process they
// start costs many times more: stress tests repeat fewer rounds there (the
// release build runs them in full).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// `full` rounds, or a quarter of them (at least one) under the sanitizers.
constexpr int StressRounds(int full) { return kSanitized ? (full + 3) / 4 : full; }

}  // namespace vintu::testutil
