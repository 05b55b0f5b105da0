#!/usr/bin/env bash
# Builds vintu and everything beside it, and runs the whole test suite:
#   1. every test (unit, store, end-to-end) on an AddressSanitizer + UBSan build in build-asan/,
#      so the end-to-end tests run the sanitized programs (installing and packaging aside);
#   2. every libFuzzer target for a bounded time (VINTU_FUZZ_SECONDS each);
#   3. every test on the release build in build/, the one scripts/run.sh runs, installing
#      and packaging included.
# Installs what it needs first (scripts/setup.sh test). A part that cannot be
# configured (a library missing) fails the run; nothing is skipped silently.
# Set VINTU_SKIP_SANITIZERS=1 or VINTU_SKIP_FUZZ=1 to skip step 1 or 2 while iterating locally.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
jobs=$(nproc)

# Configures (finding libraries installed since the last run) and builds every part.
build_all() {
  local dir=$1
  shift
  "$root/scripts/build.sh" "$dir" --configure "$@"
  for program in vintu vintu-account vintu-server vintu_tests; do
    [[ -x "$dir/$program" ]] || { echo "test: $dir/$program was not built; see $dir/build.log" >&2; exit 1; }
  done
}

if [[ "${VINTU_SKIP_SANITIZERS:-}" != "1" ]]; then
  echo "== sanitizer build: all tests"
  build_all "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVINTU_SANITIZE=ON -DVINTU_WERROR=ON
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     ctest --output-on-failure -j"$jobs" -E '^Install\.')
fi

if [[ "${VINTU_SKIP_FUZZ:-}" != "1" ]]; then
  echo "== fuzzing"
  "$root/scripts/fuzz.sh" "${VINTU_FUZZ_SECONDS:-30}"
fi

echo "== release build: all tests"
build_all "$root/build" -DCMAKE_BUILD_TYPE=Release -DVINTU_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j"$jobs")
