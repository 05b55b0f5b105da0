// Coverage for libFuzzer from g++'s instrumentation: g++ calls
// __sanitizer_cov_trace_pc at every basic block (-fsanitize-coverage=
// trace-pc), which libFuzzer no longer reads. The fuzz targets are linked
// with --wrap=__sanitizer_cov_trace_pc, so each call lands here and counts
// the edge from the previous block in the counters libFuzzer reads from the
// section __libfuzzer_extra_counters. g++'s trace-cmp also reports float
// comparisons, which libFuzzer has no use for: they are ignored here.
// Compiled without sanitizers or coverage of its own.
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kCounters = size_t{1} << 17;

__attribute__((section("__libfuzzer_extra_counters"), used)) uint8_t g_counters[kCounters];
thread_local uintptr_t g_previous = 0;

}  // namespace

extern "C" void __wrap___sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  // A block's number: its address, mixed so that nearby blocks spread.
  const uintptr_t block = static_cast<uintptr_t>((pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15ull) >> 40;
  ++g_counters[(block ^ g_previous) % kCounters];
  g_previous = block >> 1;
}

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
