#!/usr/bin/env bash
# Huge descriptions: each is added to a fresh scratch directory with
# `vintu add -t X --desc=FILE`, then the root view (`vintu`, output to
# /dev/null, so without colour) draws it. Descriptions:
#   prose-1mb   1 MB of paragraphs of words
#   page-1mb    bench/page.md (headings, lists, a quote, links, a code
#               block) repeated to 1 MB
#   list-10k    a bullet list nested 10,000 levels deep, one item per line,
#               each indented two spaces deeper than the one before (100 MB)
#   marked-1mb, marked-2mb, marked-4mb, marked-8mb
#               paragraphs of prose with bold and italic words, code spans and
#               links, and a few asterisks inside words, of 1, 2, 4 and 8 MB:
#               the view's time should grow linearly with the size
# Prints hyperfine's summaries (medians) for adding and viewing, then
# /usr/bin/time's user, system and elapsed seconds and peak memory of one
# view of each. Needs hyperfine and python3.
# Usage: description.sh [names...]   (default: all of them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
command -v hyperfine >/dev/null || { echo "bench: install hyperfine" >&2; exit 1; }
source "$root/scripts/trees.sh"
"$root/scripts/build.sh" "$root/build" "${release_options[@]}"
vintu=${VINTU:-$root/build/vintu}
out="$root/bench/out"
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$root/bench/page.md" <<'PY'
import random, sys
work, page_md = sys.argv[1], sys.argv[2]
words = ("the quick brown fox jumps over a lazy dog while seven tired developers "
         "count their logged hours and estimates before the release").split()
rng = random.Random(1)
paragraphs, size = [], 0
while size < 1_000_000:
    p = " ".join(rng.choice(words) for _ in range(rng.randint(20, 120)))
    paragraphs.append(p)
    size += len(p) + 2
open(f"{work}/prose-1mb.md", "w").write("\n\n".join(paragraphs) + "\n")
page = open(page_md).read() + "\n"
open(f"{work}/page-1mb.md", "w").write(page * (1_000_000 // len(page)))
with open(f"{work}/list-10k.md", "w") as f:
    for level in range(10_000):
        f.write(" " * (2 * level) + "- level\n")
marks = [lambda w: f"**{w}**", lambda w: f"*{w}*", lambda w: f"`{w}`",
         lambda w: f"[{w}](https://example.com/{w})", lambda w: f"{w}*{w}*{w}"]
for mb in (1, 2, 4, 8):
    paragraphs, size = [], 0
    while size < mb * 1_000_000:
        p = " ".join(rng.choice(marks)(rng.choice(words)) if rng.random() < 0.2 else rng.choice(words)
                     for _ in range(rng.randint(20, 120)))
        paragraphs.append(p)
        size += len(p) + 2
    open(f"{work}/marked-{mb}mb.md", "w").write("\n\n".join(paragraphs) + "\n")
PY

names=("$@")
[[ ${#names[@]} -gt 0 ]] || names=(prose-1mb page-1mb list-10k marked-1mb marked-2mb marked-4mb marked-8mb)
for name in "${names[@]}"; do
  file="$work/$name.md"
  dir="$work/$name"
  mkdir -p "$dir"
  cd "$dir"
  echo "== $name: $(wc -c <"$file") bytes"
  runs=10
  [[ $name == list-10k || $name == marked-8mb ]] && runs=5
  hyperfine -N --runs "$runs" --export-json "$out/description-$name-add.json" \
    --prepare "rm -f $dir/database.db $dir/config.toml" \
    -n "add $name" "$vintu add -t X --desc=$file --open-interval=false"
  hyperfine -N --warmup 2 --runs "$runs" --output=null \
    --export-json "$out/description-$name-view.json" -n "view $name" "$vintu"
  /usr/bin/time -f "view $name: %U s user, %S s system, %e s elapsed, %M KB peak" \
    "$vintu" >/dev/null
done
