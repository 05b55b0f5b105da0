#!/usr/bin/env bash
# Start-up cost: `vintu set` (configuration, logger, database initialisation,
# command parsing, nothing else) on an existing database, against a minimal
# C++ program that opens the same SQLite file and runs one SELECT.
# Needs hyperfine (Debian package "hyperfine"). Prints hyperfine's summary,
# whose "x times faster" line is the median-based ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
command -v hyperfine >/dev/null || { echo "bench: install hyperfine" >&2; exit 1; }
source "$root/scripts/trees.sh"
"$root/scripts/build.sh" "$root/build" "${release_options[@]}"

out="$root/bench/out"
mkdir -p "$out"
g++ -O2 -std=c++23 "$root/bench/minimal_sqlite.cpp" \
  "$(find /usr/lib -name libsqlite3.a | head -1)" -lm -ldl -lpthread -o "$out/minimal_sqlite"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/build/vintu" set >/dev/null  # first run: config.toml and database.db
hyperfine -N --warmup 50 --runs "${RUNS:-500}" \
  --export-json "$out/startup.json" \
  -n "vintu set" "$root/build/vintu set" \
  -n "minimal sqlite" "$out/minimal_sqlite"
python3 - "$out/startup.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["vintu set"]["median"], r["minimal sqlite"]["median"]
print(f"median: vintu set {a*1e3:.2f} ms, minimal sqlite {b*1e3:.2f} ms, ratio {a/b:.2f}x")
PY
