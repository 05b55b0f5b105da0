#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz_*: the address parser, the duration
# parser, the configuration reader, the Markdown renderer and the word wrap)
# of the sanitizer tree build-asan/ (built first when needed, as test.sh
# configures it: the fuzzed sources with g++'s coverage instrumentation,
# AddressSanitizer and UBSan) for the given number of seconds (default 30)
# each, all five at once. The corpus of each target
# grows in build-asan/fuzz/corpus/<target>/ from run to run;
# fuzz/<target>.dict is used when present. Prints one line per target
# (executions, executions per second, corpus size); the whole log is in
# build-asan/fuzz/logs/<target>.log. Fails when any target finds a crash, a
# sanitizer report, a timeout or runs out of memory; its reproducer is left
# in build-asan/fuzz/artifacts/<target>/ (rerun it with: build-asan/<target>
# FILE).
# Usage: fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
source "$root/scripts/trees.sh"
tree="$root/build-asan"
dir="$tree/fuzz"
"$root/scripts/setup.sh" test
"$root/scripts/build.sh" "$tree" --target fuzz "${sanitizer_options[@]}"
mkdir -p "$dir/logs"

targets=(fuzz_address_parser fuzz_config_reader fuzz_duration_parser fuzz_mdrenderer fuzz_wordwrap)

# Runs one target for $seconds; its summary line goes to $dir/logs/NAME.result.
run_target() {
  local name=$1
  local corpus="$dir/corpus/$name" artifacts="$dir/artifacts/$name/" run_log="$dir/logs/$name.log"
  mkdir -p "$corpus" "$artifacts"
  local args=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
              -artifact_prefix="$artifacts" -print_final_stats=1)
  [[ -f "$root/fuzz/$name.dict" ]] && args+=(-dict="$root/fuzz/$name.dict")
  local status=ok
  # UBSan stops at a failed check with SIGILL, which libFuzzer catches like
  # any crash, keeping the input.
  LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$tree/$name" "${args[@]}" "$corpus" >"$run_log" 2>&1 || status=FAILED
  local execs rate
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run_log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run_log" | tail -1)
  echo "== $name: $status, ${seconds}s, ${execs:-?} executions, ${rate:-?}/s," \
       "corpus $(find "$corpus" -type f | wc -l)" >"$dir/logs/$name.result"
  [[ $status == ok ]]
}

failed=()
running=()
for name in "${targets[@]}"; do
  run_target "$name" &
  running+=("$!:$name")
done
for entry in "${running[@]}"; do wait "${entry%%:*}" || failed+=("${entry#*:}"); done

for name in "${targets[@]}"; do
  cat "$dir/logs/$name.result"
done
for name in "${failed[@]}"; do
  grep -E 'ERROR|SUMMARY|runtime error|deadly signal|_fuzz:|Test unit written' \
    "$dir/logs/$name.log" >&2 || tail -20 "$dir/logs/$name.log" >&2
  echo "fuzz: $name failed; reproducer in $dir/artifacts/$name/, log in $dir/logs/$name.log" >&2
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
