#!/usr/bin/env bash
# Every everyday command at several sizes, against the start-up floor: trees
# of 1,000, 10,000 and 100,000 items under "you" (fan-out 50, every item with
# difficulty, priority, estimate and logged time set), written once per size
# with SQL, then for each command the median whole-process time (hyperfine)
# and its ratio to the floor, the minimal SQLite program of bench/startup.sh
# on the same database. SIZES="1000 10000" picks the sizes; RUNS the runs per
# command. The output of the views goes to /dev/null.
#
# When Debian's taskwarrior is installed (this script never installs it), the
# same number of tasks is imported into a private data directory and its
# add, list, modify and done are timed beside ours: the ratio is vintu's
# median over the peer's.
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v sqlite3 >/dev/null || { echo "bench: install sqlite3" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary="$out/commands.txt"
: >"$summary"
runs=${RUNS:-20}

for n in ${SIZES:-1000 10000 100000}; do
  dir="$work/$n"
  mkdir -p "$dir"
  cd "$dir"
  "$vintu" set >/dev/null  # first run: config.toml and database.db
  # Item i hangs under item (i-1)/50, the first 50 under "you"; numbers
  # follow the items' order, so item 1 is the fourth address (after "you"
  # and the queue's two rows).
  sqlite3 database.db <<SQL
BEGIN;
$(bench_addresses_sql "$n")
INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, difficulty,
                  estimate, category, tag, message, flags, time_opened, time_closed,
                  created_at, updated_at)
SELECT id, parent_id, numeric_id, '', 'Item ' || substr(id, 6), 'Todo',
       (600 + (numeric_id % 10) * 1800) * 1000000000, numeric_id % 4, 1 + numeric_id % 10,
       (1 + numeric_id % 10) * 1800 * 1000000000, 'Execution', '', '', 1|4|8|16,
       -62135596800, -62135596800, created_at, updated_at
FROM address_space WHERE id LIKE 'item-%';
COMMIT;
SQL
  first=$(sqlite3 database.db "SELECT numeric_id FROM address_space WHERE id = 'item-1'")
  # An update that changes nothing writes nothing: before every run (untimed)
  # the item gets back the title and status that update and done change.
  hyperfine -N --warmup 3 --runs "$runs" --output=null --export-json "$out/commands-$n.json" \
    --prepare "$vintu update -t original -s todo $first" \
    -n floor "$floor" \
    -n "vintu set" "$vintu set" \
    -n "add" "$vintu add -t bench --open-interval=false" \
    -n "update" "$vintu update -t renamed $first" \
    -n "done" "$vintu update -s done $first" \
    -n "view (whole tree)" "$vintu 0 10" \
    -n "view (vintu 2 2)" "$vintu 2 2" \
    -n "stats" "$vintu stats" >/dev/null
  python3 - "$out/commands-$n.json" "$n" <<'PY' | tee -a "$summary"
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
floor = results["floor"]
print(f"{int(sys.argv[2]):,} items (floor {floor * 1e3:.2f} ms)")
for name, median in results.items():
    if name != "floor":
        print(f"  {name:<20} {median * 1e3:8.2f} ms  {median / floor:6.2f}x the floor")
PY
  "$vintu" 0 10 | wc -l | xargs printf '  whole-tree view: %s lines\n' | tee -a "$summary"

  if command -v task >/dev/null; then
    export TASKDATA="$dir/taskdata" TASKRC="$dir/taskrc"
    mkdir -p "$TASKDATA"
    printf 'data.location=%s\nconfirmation=off\nverbose=nothing\n' "$TASKDATA" >"$TASKRC"
    python3 - "$n" <<'PY' | task import >/dev/null
import json, sys
print(json.dumps([{"description": f"Item {i}", "status": "pending", "project": f"p{i % 50}",
                   "uuid": f"00000000-0000-4000-8000-{i:012d}"} for i in range(1, int(sys.argv[1]) + 1)]))
PY
    # "done" on a finished task fails, and a modification to the same text
    # changes nothing: each run starts from the first task's text and the
    # second task pending again (untimed, before every run of every command).
    hyperfine -N --warmup 3 --runs "$runs" --output=null --export-json "$out/peer-$n.json" \
      --prepare "sh -c 'task 1 modify original; task 2 modify status:pending'" \
      -n "add" "task add bench" \
      -n "update" "task 1 modify renamed" \
      -n "done" "task 2 done" \
      -n "view (whole tree)" "task rc.defaultheight=0 list" \
      -n "view (vintu 2 2)" "task limit:2551 list" \
      -n "stats" "task stats" >/dev/null
    python3 - "$out/commands-$n.json" "$out/peer-$n.json" <<'PY' | tee -a "$summary"
import json, sys
ours = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
peer = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
for name, median in peer.items():
    print(f"  vs the peer: {name:<20} {ours[name] * 1e3:8.2f} ms / {median * 1e3:8.2f} ms = {ours[name] / median:.2f}")
PY
    unset TASKDATA TASKRC
  fi
done
echo "bench: summary in $summary" >&2
