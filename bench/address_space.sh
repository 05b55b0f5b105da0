#!/usr/bin/env bash
# Builds the address-space benchmark (Release, -DVINTU_BENCH=ON) in build-bench
# and runs it. Arguments are passed on: [items] [breadth] [runs] [budget_seconds].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVINTU_BENCH=ON >/dev/null
cmake --build "$root/build-bench" --target bench_address_space
"$root/build-bench/bench_address_space" "$@"
