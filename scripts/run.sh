#!/usr/bin/env bash
# Builds vintu if needed and runs it in the current directory with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DVINTU_WERROR=ON
exec "$root/build/vintu" "$@"
