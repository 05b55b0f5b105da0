#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz_*) with clang in build-fuzz/ and runs
# each for the given number of seconds (default 60). The corpus of each target
# grows in build-fuzz/corpus/<target>/ from run to run; fuzz/<target>.dict is
# used when present. Fails when any target finds a crash, a sanitizer report,
# a timeout or runs out of memory; its reproducer is left in
# build-fuzz/artifacts/<target>/ (rerun it with: build-fuzz/<target> FILE).
# Usage: fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$root/build-fuzz"
"$root/scripts/setup.sh"

log="$dir/build.log"
mkdir -p "$dir"
if ! { cmake -S "$root" -B "$dir" -G Ninja -DVINTU_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$dir"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

failed=()
shopt -s nullglob
for target in "$dir"/fuzz_*; do
  [[ -f $target && -x $target ]] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  artifacts="$dir/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="$artifacts" -print_final_stats=1)
  [[ -f "$root/fuzz/$name.dict" ]] && args+=(-dict="$root/fuzz/$name.dict")
  echo "== $name: ${seconds}s"
  if ! LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
       "$target" "${args[@]}" "$corpus"; then
    echo "fuzz: $name failed; reproducer in $artifacts" >&2
    failed+=("$name")
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
