#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz_*: the address parser, the duration
# parser, the configuration reader, the Markdown renderer and the word wrap)
# from the real sources with g++, AddressSanitizer and UBSan in build-fuzz/,
# and runs each for the given number of seconds (default 30), one after the
# other. The corpus of each target grows in build-fuzz/corpus/<target>/ from
# run to run; fuzz/<target>.dict is used when present. Prints one line per
# target (executions, executions per second, corpus size); the whole log is
# in build-fuzz/logs/<target>.log. Fails when any target finds a crash, a
# sanitizer report, a timeout or runs out of memory; its reproducer is left in
# build-fuzz/artifacts/<target>/ (rerun it with: build-fuzz/<target> FILE).
# Usage: fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
dir="$root/build-fuzz"
"$root/scripts/setup.sh"

log="$dir/build.log"
mkdir -p "$dir" "$dir/logs"
# A tree configured for another compiler is configured afresh.
if [[ -f "$dir/CMakeCache.txt" ]] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*g++$' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
if ! { cmake -S "$root" -B "$dir" -G Ninja -DVINTU_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ &&
       cmake --build "$dir" --target fuzz -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

failed=()
for name in fuzz_address_parser fuzz_config_reader fuzz_duration_parser fuzz_mdrenderer \
            fuzz_wordwrap; do
  target="$dir/$name"
  corpus="$dir/corpus/$name"
  artifacts="$dir/artifacts/$name/"
  run_log="$dir/logs/$name.log"
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="$artifacts" -print_final_stats=1)
  [[ -f "$root/fuzz/$name.dict" ]] && args+=(-dict="$root/fuzz/$name.dict")
  # UBSan aborts, so that libFuzzer keeps the input as for any other crash.
  if LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
     UBSAN_OPTIONS="abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
     "$target" "${args[@]}" "$corpus" >"$run_log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$name")
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run_log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run_log" | tail -1)
  echo "== $name: $status, ${seconds}s, ${execs:-?} executions, ${rate:-?}/s," \
       "corpus $(find "$corpus" -type f | wc -l)"
  if [[ $status != ok ]]; then
    grep -E 'ERROR|SUMMARY|runtime error|_fuzz:|Test unit written' "$run_log" >&2 ||
      tail -20 "$run_log" >&2
    echo "fuzz: $name failed; reproducer in $artifacts, log in $run_log" >&2
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
