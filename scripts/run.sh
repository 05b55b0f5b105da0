#!/usr/bin/env bash
# Runs vintu in the current directory with the given arguments, building it
# first when needed. When build/vintu (and the account companion, for the
# commands that use it) is newer than every source, it only checks that and
# runs it. Otherwise it installs what building needs (scripts/setup.sh),
# builds just those programs with the build's progress shown, and runs vintu.
set -euo pipefail
# The checkout, found without starting another process (this path is taken
# on every call).
here=${BASH_SOURCE[0]%/*}
[[ "$here" == "${BASH_SOURCE[0]}" ]] && here=.
[[ "$here" == /* ]] || here="$PWD/$here"
root="${here%/scripts}"
[[ "$root" != "$here" ]] || root="$here/.."
build="$root/build"

# The first word that is not a flag names the command.
command_word=""
for arg in "$@"; do
  [[ "$arg" == -* ]] && continue
  command_word=$arg
  break
done
programs=("$build/vintu" "$build/libvintu_highlight.so")
targets=(--target vintu --target vintu_highlight)
task=run
case "$command_word" in
  register | change | autoscheduler)
    programs+=("$build/vintu-account")
    targets+=(--target vintu-account)
    task=companion
    ;;
esac

# Up to date: every program exists and no source changed since the last
# build of this kind (its stamp file).
stamp="$build/.run-$task"
up_to_date() {
  local p
  for p in "${programs[@]}"; do [[ -e "$p" ]] || return 1; done
  [[ -e "$stamp" ]] || return 1
  [[ -z "$(find "$root/src" "$root/share" "$root/CMakeLists.txt" -newer "$stamp" -print -quit)" ]]
}

if ! up_to_date; then
  "$root/scripts/setup.sh" "$task"
  echo "run: building vintu in $build" >&2
  mkdir -p "$build"
  touch "$stamp.new"  # sources changed from now on count for the next call
  source "$root/scripts/trees.sh"
  "$root/scripts/build.sh" "$build" --progress "${targets[@]}" "${release_options[@]}"
  mv "$stamp.new" "$stamp"
fi
exec "$build/vintu" "$@"
