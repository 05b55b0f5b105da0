#!/usr/bin/env bash
# Builds vintu and runs the whole test suite:
#   1. every test (unit, store, end-to-end) on the release build in build/;
#   2. the unit and store tests again on an AddressSanitizer + UBSan build in build-asan/.
# Set VINTU_SKIP_SANITIZERS=1 to skip step 2 while iterating locally.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

echo "== release build: all tests"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DVINTU_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

if [[ "${VINTU_SKIP_SANITIZERS:-}" != "1" ]]; then
  echo "== sanitizer build: unit and store tests"
  "$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVINTU_SANITIZE=ON -DVINTU_WERROR=ON
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     ctest --output-on-failure -j"$jobs" -E '^E2E')
fi
