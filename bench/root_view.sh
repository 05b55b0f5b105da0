#!/usr/bin/env bash
# The root view over a large tree: 2,010 items (10 projects x 10 tasks x 19
# subtasks), 200 of them with a page of Markdown holding one code block
# (bench/page.md), drawn from the top with the default depths. Times
# `vintu` (output to /dev/null) with hyperfine; PROFILE=1 also writes a
# callgrind profile of one run to bench/out/root_view.callgrind.
set -euo pipefail
source "$(dirname "$0")/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/bench/page.md" page.md
"$vintu" set >/dev/null
echo "bench: building the tree (2,010 items)..." >&2
for p in $(seq 1 10); do
  "$vintu" add -t "Project $p" -a "p$p" -p 1 -e 2d --open-interval=false
  for t in $(seq 1 10); do
    "$vintu" add -t "Task $p.$t" -a "t$t" -s todo -e 4h --desc=page.md --open-interval=false "p$p"
    for s in $(seq 1 19); do
      desc=()
      [[ $s -eq 1 ]] && desc=(--desc=page.md)
      "$vintu" add -t "Subtask $p.$t.$s" -d "$s" -l 30m "${desc[@]}" --open-interval=false "p$p/t$t"
    done
  done
done

"$vintu" >"$out/root_view.txt"
echo "bench: view of $(wc -l <"$out/root_view.txt") lines, $(wc -c <"$out/root_view.txt") bytes" >&2
hyperfine -N --warmup 3 --runs "${RUNS:-30}" --export-json "$out/root_view.json" \
  --output=null -n "vintu (root view)" "$vintu"
if [[ "${PROFILE:-}" == "1" ]]; then
  valgrind --tool=callgrind --callgrind-out-file="$out/root_view.callgrind" "$vintu" >/dev/null
  callgrind_annotate --inclusive=yes "$out/root_view.callgrind" | head -60
fi
