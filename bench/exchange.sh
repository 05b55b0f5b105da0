#!/usr/bin/env bash
# find, export and import over 100,000 items (N=... picks another size),
# every item described: a tree under "you" (fan-out 50) written once with
# SQL, whose inserts fill the word index through its triggers. Times are the
# median whole-process times of hyperfine (RUNS runs each), against the
# goals: find under 50 ms, export under 1 s, import of that export (into an
# empty database, one transaction) under 3 s.
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v sqlite3 >/dev/null || { echo "bench: install sqlite3" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary="$out/exchange.txt"
runs=${RUNS:-10}
n=${N:-100000}

mkdir -p "$work/full" "$work/empty"
cd "$work/empty"
"$vintu" set >/dev/null
cd "$work/full"
"$vintu" set >/dev/null
# Item i hangs under item (i-1)/50; its title and description draw words
# from a list of 40 in turn, "release" in one item of 100 and "zephyr" in
# one of 10,000.
sqlite3 database.db <<SQL
BEGIN;
CREATE TEMP TABLE words(k INTEGER PRIMARY KEY, w TEXT);
INSERT INTO words(w) VALUES ('plan'),('draft'),('review'),('test'),('deploy'),('fix'),('write'),
  ('read'),('build'),('check'),('design'),('measure'),('clean'),('merge'),('split'),('port'),
  ('index'),('query'),('cache'),('page'),('tree'),('queue'),('timer'),('chart'),('model'),
  ('fit'),('sign'),('key'),('agent'),('server'),('client'),('event'),('calendar'),('day'),
  ('week'),('note'),('link'),('table'),('list'),('box');
$(bench_addresses_sql "$n")
INSERT INTO descs (id, desc)
SELECT id, '# Notes on ' || (SELECT w FROM words WHERE k = 1 + numeric_id % 40) || char(10) ||
       char(10) || 'We ' || (SELECT w FROM words WHERE k = 1 + (numeric_id * 7) % 40) ||
       ' the ' || (SELECT w FROM words WHERE k = 1 + (numeric_id * 13) % 40) ||
       ' before the ' || (SELECT w FROM words WHERE k = 1 + (numeric_id * 17) % 40) ||
       CASE WHEN numeric_id % 100 = 0 THEN ' release' ELSE '' END ||
       CASE WHEN numeric_id % 10000 = 7 THEN ' with zephyr' ELSE '' END || '.'
FROM address_space WHERE id LIKE 'item-%';
INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, difficulty,
                  estimate, category, tag, message, flags, time_opened, time_closed,
                  created_at, updated_at)
SELECT id, parent_id, numeric_id, '',
       'Item ' || numeric_id || ' ' || (SELECT w FROM words WHERE k = 1 + (numeric_id * 3) % 40),
       CASE WHEN numeric_id % 5 = 0 THEN 'Done' ELSE 'Todo' END,
       (600 + (numeric_id % 10) * 1800) * 1000000000, numeric_id % 4, 1 + numeric_id % 10,
       (1 + numeric_id % 10) * 1800 * 1000000000, 'Execution', 't' || (numeric_id % 7), '',
       1|4|8|16, -62135596800, -62135596800, created_at, updated_at
FROM address_space WHERE id LIKE 'item-%';
COMMIT;
SQL
"$vintu" export >"$work/all.json"
under=$(sqlite3 database.db "SELECT numeric_id FROM address_space WHERE id = 'item-1'")

hyperfine -N -i --warmup 2 --runs "$runs" --output=null --export-json "$out/exchange-find.json" \
  -n "find zephyr (rare word)" "$vintu find zephyr" \
  -n "find release (1 in 100)" "$vintu find release" \
  -n "find 'rev*' --open" "$vintu find rev* --open" \
  -n "find '\"tree release\"'" "$vintu find \"\\\"tree release\\\"\"" \
  -n "find release --under $under" "$vintu find release --under $under" \
  -n "find --tag t3 (no words)" "$vintu find --tag t3" \
  -n "find --over (no words, no match)" "$vintu find --over" >/dev/null
hyperfine -N --warmup 1 --runs "$runs" --output=null --export-json "$out/exchange-export.json" \
  -n "export ($n items)" "$vintu export" >/dev/null
cd "$work/empty"
cp database.db empty.db
hyperfine -N --warmup 1 --runs "$runs" --output=null --export-json "$out/exchange-import.json" \
  --prepare "cp $work/empty/empty.db $work/empty/database.db" \
  -n "import ($n items)" "$vintu import $work/all.json" >/dev/null
"$vintu" export | cmp - "$work/all.json" && echo "  round trip: the import exports the same file"

python3 - "$n" "$out"/exchange-{find,export,import}.json <<'PY' | tee "$summary"
import json, sys
n = int(sys.argv[1])
goals = {"find": 0.050, "export": 1.0, "import": 3.0}
print(f"{n:,} items, every one described")
for path in sys.argv[2:]:
    for r in json.load(open(path))["results"]:
        goal = goals[r["command"].split()[0]]
        print(f"  {r['command']:<34} {r['median'] * 1e3:9.1f} ms  (goal < {goal * 1e3:,.0f} ms)")
PY
echo "bench: summary in $summary" >&2
