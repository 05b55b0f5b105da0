#!/usr/bin/env bash
# Builds vintu and runs the whole test suite:
#   1. every test (unit, store, end-to-end) on an AddressSanitizer + UBSan build in build-asan/,
#      so the end-to-end tests run the sanitized binaries;
#   2. every libFuzzer target for a bounded time (VINTU_FUZZ_SECONDS, default 60 each);
#   3. every test (unit, store, end-to-end) on the release build in build/.
# Set VINTU_SKIP_SANITIZERS=1 or VINTU_SKIP_FUZZ=1 to skip step 1 or 2 while iterating locally.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

if [[ "${VINTU_SKIP_SANITIZERS:-}" != "1" ]]; then
  echo "== sanitizer build: all tests"
  "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVINTU_SANITIZE=ON -DVINTU_WERROR=ON
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     ctest --output-on-failure -j"$jobs")
fi

if [[ "${VINTU_SKIP_FUZZ:-}" != "1" ]]; then
  echo "== fuzzing"
  "$root/scripts/fuzz.sh" "${VINTU_FUZZ_SECONDS:-60}"
fi

echo "== release build: all tests"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DVINTU_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j"$jobs")
