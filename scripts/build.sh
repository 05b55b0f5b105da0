#!/usr/bin/env bash
# Configures (once) and builds one build tree. Usage: build.sh DIR [cmake -D options...]
# Output goes to DIR/build.log and is shown only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
mkdir -p "$dir"
log="$dir/build.log"
if [[ ! -f "$dir/build.ninja" ]]; then
  if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then cat "$log" >&2; exit 1; fi
fi
if ! cmake --build "$dir" >"$log" 2>&1; then cat "$log" >&2; exit 1; fi
