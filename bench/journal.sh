#!/usr/bin/env bash
# What the change journal costs at 10,000 items (N=...): the journal's size
# on disk after a `del -R` of the whole subtree, and the median whole-process
# time (hyperfine) of `add`, `update` (one more logged minute, a real change
# every run) and `del -R` with the journal off (journal_entries = 0), on
# (the default, 1000) and at its limit (journal_entries = 5: every change
# also removes the oldest entry), with the journal's share of each, and
# (with valgrind) the instructions of one add and one update of each.
#
# The items are one subtree under "you" (fan-out 50, every item with
# difficulty, priority, estimate and logged time set, every tenth with a
# description of a few lines), written once with SQL. VINTU=path/to/vintu
# measures that program; without it the release tree build/ is built and
# measured. RUNS sets the runs of add and update (del -R: a fifth of them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -n "${VINTU:-}" ]]; then
  vintu=$(realpath "$VINTU")
  out="$root/bench/out"
  mkdir -p "$out"
else
  source "$root/bench/common.sh"
fi
for tool in sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "bench: install $tool" >&2; exit 1; }
done

n=${N:-10000}
runs=${RUNS:-30}
del_runs=$(( runs / 5 > 3 ? runs / 5 : 3 ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary="$out/journal.txt"
: >"$summary"

# The pristine tree: item-0 under "you", items 1..n below it.
base="$work/base"
mkdir -p "$base"
(cd "$base" && "$vintu" set >/dev/null)
sqlite3 "$base/database.db" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, alias,
                           special, created_at, updated_at)
SELECT 'item-' || i,
       CASE WHEN i = 0 THEN (SELECT cursor FROM cursors WHERE type = 'user')
            ELSE 'item-' || ((i - 1) / 50) END,
       (SELECT cursor FROM cursors WHERE type = 'user'), NULL, 'tree', '',
       CASE WHEN i = 0 THEN 'top' ELSE '' END, 0, 1700000000 + i, 1700000000 + i
FROM n;
INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, difficulty,
                  estimate, category, tag, message, flags, time_opened, time_closed,
                  created_at, updated_at)
SELECT id, parent_id, numeric_id, alias, 'Item ' || substr(id, 6), 'Todo',
       (600 + (numeric_id % 10) * 1800) * 1000000000, numeric_id % 4, 1 + numeric_id % 10,
       (1 + numeric_id % 10) * 1800 * 1000000000, 'Execution', '', '', 1|4|8|16,
       -62135596800, -62135596800, created_at, updated_at
FROM address_space WHERE id LIKE 'item-%';
INSERT INTO descs (id, desc)
SELECT id, '# Notes for ' || title || char(10) || 'Some words about the item, a link to'
       || ' https://example.com/' || id || ' and a list:' || char(10) || '- one' || char(10)
       || '- two' || char(10)
FROM tree WHERE id LIKE 'item-%' AND numeric_id % 10 = 0;
COMMIT;
SQL
first=$(sqlite3 "$base/database.db" "SELECT numeric_id FROM address_space WHERE id = 'item-1'")

# One working directory per setting, each starting from the pristine file.
declare -A settings=([off]=0 [on]=1000 [limit]=5)
for name in off on limit; do
  mkdir -p "$work/$name"
  printf 'journal_entries = %s\n' "${settings[$name]}" >"$work/$name/config.toml"
  cp "$base/database.db" "$work/$name/pristine.db"
  cp "$base/database.db" "$work/$name/database.db"
done
# At its limit from the start: the limit's journal is full before it is timed.
for _ in 1 2 3 4 5 6; do (cd "$work/limit" && "$vintu" update -l 1m "//you/top/$first" >/dev/null); done

# Instructions (callgrind), which the load of a shared machine does not
# change: one add and one update of each setting, on a copy of its file.
instructions=""
if command -v valgrind >/dev/null; then
  for name in off on limit; do
    for command in "add -t counted --open-interval=false" "update -l 1m //you/top/$first"; do
      count=$(cd "$work/$name" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$vintu" $command 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
      instructions+="$name:${command%% *}:$count "
    done
  done
fi

# Interleaved rounds (one run of each command and setting per round), so that
# the load of a shared machine weighs on every setting alike; each run's wall
# time and CPU time (user + system, from wait4) are kept, and medians reported.
python3 - "$vintu" "$work" "$first" "$runs" "$del_runs" "$out/journal-times.json" <<'PY'
import json, os, shutil, statistics, subprocess, sys, time
vintu, work, first, runs, del_runs, dest = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
commands = {
    "add": [vintu, "add", "-t", "bench", "--open-interval=false"],
    "update": [vintu, "update", "-l", "1m", f"//you/top/{first}"],
    "del -R": [vintu, "del", "-R", "//you/top"],
}
def run(name, setting):
    cwd = os.path.join(work, setting)
    if name == "del -R":
        shutil.copyfile(os.path.join(cwd, "pristine.db"), os.path.join(cwd, "database.db"))
    start = time.perf_counter()
    p = subprocess.Popen(commands[name], cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"bench: {name} ({setting}) failed")
    return wall, usage.ru_utime + usage.ru_stime
times = {}
settings = ("off", "on", "limit")
for name, rounds, warmup in (("add", runs, 3), ("update", runs, 3), ("del -R", del_runs, 1)):
    for i in range(warmup + rounds):
        for setting in settings:
            if name == "del -R" and setting == "limit":
                continue  # the limit makes no difference to one del -R of a fresh file
            wall, cpu = run(name, setting)
            if i >= warmup:
                times.setdefault(setting, {}).setdefault(name, []).append((wall, cpu))
json.dump({s: {n: {"wall": statistics.median(w for w, _ in v), "cpu": statistics.median(c for _, c in v)}
               for n, v in c.items()} for s, c in times.items()}, open(dest, "w"), indent=1)
PY

# The journal's size after one del -R of the whole subtree.
dir="$work/on"
cp "$dir/pristine.db" "$dir/database.db"
(cd "$dir" && "$vintu" del -R //you/top >/dev/null)
cp "$work/off/pristine.db" "$work/off/database.db"
(cd "$work/off" && "$vintu" del -R //you/top >/dev/null)
journal_bytes=$(sqlite3 "$dir/database.db" \
  "SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'journal%' OR name = 'sqlite_autoindex_journal_undid_1'")
journal_rows=$(sqlite3 "$dir/database.db" "SELECT count(*) FROM journal_rows")
image_bytes=$(sqlite3 "$dir/database.db" "SELECT sum(length(image)) FROM journal_rows")
size_on=$(stat -c %s "$dir/database.db")
size_off=$(stat -c %s "$work/off/database.db")
deleted=$((n + 1))

python3 - "$out/journal-times.json" "$instructions" "$n" "$deleted" "$journal_rows" \
  "$journal_bytes" "$image_bytes" "$size_on" "$size_off" <<'PY' | tee -a "$summary"
import json, sys
times = json.load(open(sys.argv[1]))
counts = {}
for item in sys.argv[2].split():
    name, command, count = item.split(":")
    counts[(name, command)] = int(count)
n, deleted, rows, journal, images, size_on, size_off = map(int, sys.argv[3:])
print(f"{n:,} items; del -R of {deleted:,} items records {rows:,} rows")
print(f"  journal after del -R: {journal / 1e6:.2f} MB in its tables and index "
      f"({images / 1e6:.2f} MB of JSON images); file {size_on / 1e6:.2f} MB with the journal, "
      f"{size_off / 1e6:.2f} MB without")
print("  medians, wall (CPU): journal off, on (journal_entries = 1000), at its limit (5)")
for command in ("add", "update", "del -R"):
    off = times["off"][command]
    line = f"  {command:<8} off {off['wall'] * 1e3:7.2f} ms ({off['cpu'] * 1e3:6.2f})"
    for name in ("on", "limit"):
        if command in times[name]:
            t = times[name][command]
            line += (f"   {name} {t['wall'] * 1e3:7.2f} ms ({t['cpu'] * 1e3:6.2f})"
                     f" {(t['wall'] / off['wall'] - 1) * 100:+5.1f}%"
                     f" ({(t['cpu'] / off['cpu'] - 1) * 100:+5.1f}%)")
    print(line)
if counts:
    print("  instructions (callgrind): journal off, on, at its limit")
    for command in ("add", "update"):
        off = counts[("off", command)]
        line = f"  {command:<8} off {off / 1e6:6.2f} M"
        for name in ("on", "limit"):
            c = counts[(name, command)]
            line += f"   {name} {c / 1e6:6.2f} M ({(c / off - 1) * 100:+5.1f}%)"
        print(line)
PY
echo "bench: summary in $summary" >&2
