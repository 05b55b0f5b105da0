#!/usr/bin/env bash
# Builds vintu and everything beside it, and runs the whole test suite in two
# build trees (scripts/trees.sh), printing the wall and CPU seconds of each
# step:
#   1. build-asan/: every program, the test binary and the libFuzzer targets
#      under AddressSanitizer and UBSan (fmt and spdlog linked shared there:
#      quicker to build).
#   2. at once:
#      - every test (unit, store and end-to-end) on build-asan/;
#      - build/: the release programs, their module and manual page (what
#        scripts/run.sh runs and the package holds); then, at once:
#        - the end-to-end tests again against them, then installing build/
#          into a prefix and from its Debian package;
#        - every libFuzzer target for VINTU_FUZZ_SECONDS (30) seconds, the
#          five at once.
# Each stage's output is in build-logs/<stage>.log, and shown when it fails.
# Installs what it needs first (scripts/setup.sh test). A part that cannot be
# configured (a library missing) fails the run; nothing is skipped silently.
# While iterating locally, VINTU_SKIP_FUZZ=1 skips the fuzzing, and
# VINTU_SKIP_SANITIZERS=1 builds and runs every test in build/ alone (no
# sanitizers, no fuzzing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
jobs=$(nproc)
logs="$root/build-logs"
mkdir -p "$logs"
started=$SECONDS

# Runs a stage, its output kept in $logs/NAME.log, and prints one line with
# its outcome and times; a failed stage's log follows. Returns its status.
stage() {
  local name=$1 status=0 wall user sys
  shift
  { TIMEFORMAT='%R %U %S'; time "$@" >"$logs/$name.log" 2>&1; } 2>"$logs/$name.time" || status=$?
  read -r wall user sys <"$logs/$name.time"
  LC_NUMERIC=C printf '== %s: %s, %.0f s wall, %.0f s CPU\n' "$name" \
    "$([[ $status -eq 0 ]] && echo ok || echo FAILED)" "$wall" "$(awk "BEGIN { print $user + $sys }")"
  if [[ $status -ne 0 ]]; then
    echo "---- $logs/$name.log (last 300 lines)" >&2
    tail -n 300 "$logs/$name.log" >&2
  fi
  return $status
}

# Configures (finding libraries installed since the last run) and builds a tree.
build_tree() {
  local dir=$1
  shift
  # Tested explicitly: stage runs this under ||, where set -e does not act.
  "$root/scripts/build.sh" "$dir" --configure "$@" || return 1
  local program
  for program in vintu vintu-account vintu-server; do
    [[ -x "$dir/$program" ]] || { echo "test: $dir/$program was not built" >&2; return 1; }
  done
}

source "$root/scripts/trees.sh"

if [[ "${VINTU_SKIP_SANITIZERS:-}" == "1" ]]; then
  stage release-build build_tree "$root/build" -DCMAKE_BUILD_TYPE=Release -DVINTU_WERROR=ON
  stage release-tests ctest --test-dir "$root/build" --output-on-failure -j"$jobs"
  echo "== all stages passed in $((SECONDS - started)) s"
  exit 0
fi

# LeakSanitizer checks the test binary (the unit and store tests exercise the
# libraries in its process) and every vintu-server; the short-lived vintu
# processes the end-to-end tests start run without it (testutil::RunVintu).
sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$((jobs + 1))" -E '^Install\.'
}

release_tests() {
  # The sanitizer tree's end-to-end tests, run on the release programs.
  VINTU_TEST_PROGRAMS="$root/build" ASAN_OPTIONS=detect_leaks=0 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$((jobs + 1))" -R 'E2E' || return 1
  ctest --test-dir "$root/build" --output-on-failure -R '^Install\.'
}

fuzzing() {
  if [[ "${VINTU_SKIP_FUZZ:-}" == "1" ]]; then
    echo "fuzzing skipped (VINTU_SKIP_FUZZ=1)"
    return 0
  fi
  "$root/scripts/fuzz.sh" "${VINTU_FUZZ_SECONDS:-30}"
}

# 1. The sanitizer tree alone: its compilers have the processors to themselves.
stage sanitizer-build build_tree "$root/build-asan" "${sanitizer_options[@]}"

# 2. At once: the sanitizer tree's tests, and the release tree built; once it
#    is built, its tests and the fuzzing (which takes every processor it can
#    get for its 30 seconds, so it waits for the compilers to finish).
release() {
  stage release-build build_tree "$root/build" "${release_options[@]}" || return 1
  local status=0
  stage fuzzing fuzzing &
  local fuzz=$!
  stage release-tests release_tests || status=1
  wait $fuzz || status=1
  return $status
}
failed=0
stage sanitizer-tests sanitizer_tests &
sanitizer=$!
release &
release=$!
wait $sanitizer || failed=1
wait $release || failed=1
[[ $failed -eq 0 ]] || exit 1
echo "== all stages passed in $((SECONDS - started)) s"
