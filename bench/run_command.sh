#!/usr/bin/env bash
# What scripts/run.sh adds to a command once vintu is built: `run.sh set`
# against `build/vintu set` on the same database (hyperfine, medians).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v hyperfine >/dev/null || { echo "bench: install hyperfine" >&2; exit 1; }
out="$root/bench/out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/scripts/run.sh" set >/dev/null  # builds when needed; config.toml and database.db
hyperfine -N --warmup 10 --runs "${RUNS:-200}" --export-json "$out/run_command.json" \
  -n "run.sh set" "$root/scripts/run.sh set" \
  -n "build/vintu set" "$root/build/vintu set"
python3 - "$out/run_command.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["run.sh set"], r["build/vintu set"]
print(f"median: run.sh set {a*1e3:.1f} ms, build/vintu set {b*1e3:.1f} ms, run.sh adds {(a-b)*1e3:.1f} ms")
PY
