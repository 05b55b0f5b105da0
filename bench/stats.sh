#!/usr/bin/env bash
# `vintu stats` and `vintu calc 3` over 1,000, 10,000 and 100,000 qualifying
# items (difficulty, priority, estimate and logged time all set), against the
# start-up floor: the minimal SQLite program of bench/startup.sh on the same
# database. Items are written straight into the item table with one SQL
# statement. Every stats run also stores one estimator row, as it does for a
# user. Needs hyperfine; PROFILE=1 also writes a callgrind profile of one
# stats run over 10,000 items to bench/out/stats.callgrind.
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v sqlite3 >/dev/null || { echo "bench: install sqlite3" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary="$out/stats.txt"
: >"$summary"
for n in 1000 10000 100000; do
  dir="$work/$n"
  mkdir -p "$dir"
  cd "$dir"
  "$vintu" set >/dev/null  # first run: config.toml and database.db
  sqlite3 database.db <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio,
                  difficulty, estimate, category, tag, message, flags, time_opened,
                  time_closed, created_at, updated_at)
SELECT 'item-' || i, '', 0, '', 'Item ' || i, 'Done',
       (600 + (i % 10) * 1800 + (i % 7) * 60) * 1000000000, i % 4, 1 + i % 10,
       (1 + i % 10) * 1800 * 1000000000, 'Execution', '', '', 1|2|4|8|16|32,
       -62135596800, -62135596800, 1700000000, 1700000000
FROM n;
SQL
  "$vintu" stats >/dev/null  # stores the estimator calc reads
  hyperfine -N --warmup 5 --runs "${RUNS:-50}" --output=null \
    --export-json "$out/stats_$n.json" \
    -n "stats ($n)" "$vintu stats" \
    -n "calc ($n)" "$vintu calc 3" \
    -n "minimal sqlite ($n)" "$floor"
  python3 - "$out/stats_$n.json" "$n" >>"$summary" <<'PY'
import json, sys
res = {x["command"].split(" (")[0]: x for x in json.load(open(sys.argv[1]))["results"]}
r = {k: v["median"] for k, v in res.items()}
cpu = {k: v["user"] + v["system"] for k, v in res.items()}  # means; steadier on a loaded machine
n, floor = sys.argv[2], r["minimal sqlite"]
print(f"{n:>6} items: stats {r['stats']*1e3:7.2f} ms ({r['stats']/floor:5.2f}x), "
      f"calc {r['calc']*1e3:6.2f} ms ({r['calc']/floor:4.2f}x), floor {floor*1e3:5.2f} ms; "
      f"cpu stats {cpu['stats']*1e3:.1f} ms, calc {cpu['calc']*1e3:.1f} ms, "
      f"floor {cpu['minimal sqlite']*1e3:.1f} ms")
PY
  if [[ "${PROFILE:-}" == "1" && "$n" == "10000" ]]; then
    valgrind --tool=callgrind --callgrind-out-file="$out/stats.callgrind" "$vintu" stats >/dev/null
    callgrind_annotate --inclusive=yes "$out/stats.callgrind" | head -60
  fi
done
echo "median wall times (ratio to the floor); mean user+system CPU times:"
cat "$summary"
