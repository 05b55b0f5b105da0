#!/usr/bin/env bash
# Configures and builds one build tree.
# Usage: build.sh DIR [--progress] [--configure] [--target NAME]... [cmake -D options...]
# CMake is run again only when the tree is new, the options changed or
# --configure asks for it (to find libraries installed since). Without
# --target everything is built. Output goes to DIR/build.log and is shown only
# when the build fails; with --progress it is shown as the build goes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
progress=0
configure=0
targets=()
options=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --progress) progress=1 ;;
    --configure) configure=1 ;;
    --target) targets+=(--target "$2"); shift ;;
    *) options+=("$1") ;;
  esac
  shift
done

mkdir -p "$dir"
log="$dir/build.log"
stamp="$dir/.vintu-options"
# Runs a step; its output is kept in the log, and shown when it fails or with --progress.
step() {
  if [[ $progress -eq 1 ]]; then
    "$@" 2>&1 | tee "$log" >&2
    return "${PIPESTATUS[0]}"
  fi
  if ! "$@" >"$log" 2>&1; then cat "$log" >&2; return 1; fi
}
if [[ $configure -eq 1 || ! -f "$dir/build.ninja" || ! -f "$stamp" ||
      "$(cat "$stamp")" != "${options[*]}" ]]; then
  step cmake -S "$root" -B "$dir" -G Ninja "${options[@]}"
  printf '%s' "${options[*]}" >"$stamp"
fi
step cmake --build "$dir" "${targets[@]}"
