#!/usr/bin/env bash
# Builds the autoscheduler benchmark (Release, -DVINTU_BENCH=ON) in build-bench
# and runs it. Arguments are passed on: [events] [items] [runs].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVINTU_BENCH=ON >/dev/null
cmake --build "$root/build-bench" --target bench_scheduler
"$root/build-bench/bench_scheduler" "$@"
