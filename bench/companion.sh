#!/usr/bin/env bash
# Start-up of the account commands: `vintu change` (vintu hands the command
# line to vintu-account, which runs the whole entry sequence and prints one
# line) against `vintu-account change` run directly and against `vintu set`.
# The first difference is the cost of the hand-over, the second that of the
# companion's libraries (libcurl, OpenSSL, Botan). Needs hyperfine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
command -v hyperfine >/dev/null || { echo "bench: install hyperfine" >&2; exit 1; }
source "$root/scripts/trees.sh"
"$root/scripts/build.sh" "$root/build" "${release_options[@]}"

out="$root/bench/out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/build/vintu" set >/dev/null  # first run: config.toml and database.db
hyperfine -N --warmup 20 --runs "${RUNS:-300}" \
  --export-json "$out/companion.json" \
  -n "vintu set" "$root/build/vintu set" \
  -n "vintu change" "$root/build/vintu change" \
  -n "vintu-account change" "$root/build/vintu-account change"
python3 - "$out/companion.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1e3 for x in json.load(open(sys.argv[1]))["results"]}
print("median ms: " + ", ".join(f"{k} {v:.2f}" for k, v in r.items()))
PY
