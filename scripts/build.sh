#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh DIR [cmake -D options...]
# CMake is run again only when the tree is new or the options changed.
# Output goes to DIR/build.log and is shown only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
mkdir -p "$dir"
log="$dir/build.log"
stamp="$dir/.vintu-options"
options="$*"
if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$options" ]]; then
  if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then cat "$log" >&2; exit 1; fi
  printf '%s' "$options" >"$stamp"
fi
if ! cmake --build "$dir" >"$log" 2>&1; then cat "$log" >&2; exit 1; fi
