#!/usr/bin/env bash
# Start-up cost: `vintu set` (configuration, logger, database initialisation,
# command parsing, nothing else) on an existing database, against a minimal
# C++ program that opens the same SQLite file and runs one SELECT.
# Needs hyperfine (Debian package "hyperfine"). Prints hyperfine's summary,
# whose "x times faster" line is the median-based ratio.
set -euo pipefail
source "$(dirname "$0")/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/build/vintu" set >/dev/null  # first run: config.toml and database.db
hyperfine -N --warmup 50 --runs "${RUNS:-500}" \
  --export-json "$out/startup.json" \
  -n "vintu set" "$root/build/vintu set" \
  -n "minimal sqlite" "$floor"
python3 - "$out/startup.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["vintu set"]["median"], r["minimal sqlite"]["median"]
print(f"median: vintu set {a*1e3:.2f} ms, minimal sqlite {b*1e3:.2f} ms, ratio {a/b:.2f}x")
PY
