# Sourced by the benchmark scripts that compare commands with the start-up
# floor: installs what the build needs, builds the release tree, and builds
# the floor, the minimal SQLite program of bench/minimal_sqlite.cpp. Sets
# root, vintu (the release program), out (bench/out) and floor.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
command -v hyperfine >/dev/null || { echo "bench: install hyperfine" >&2; exit 1; }
source "$root/scripts/trees.sh"
"$root/scripts/build.sh" "$root/build" "${release_options[@]}"
vintu="$root/build/vintu"
out="$root/bench/out"
mkdir -p "$out"
floor="$out/minimal_sqlite"
g++ -O2 -std=c++23 "$root/bench/minimal_sqlite.cpp" \
  "$(find /usr/lib -name libsqlite3.a | head -1)" -lm -ldl -lpthread -o "$floor"

# The SQL that adds the addresses of the bench trees: items 1..$1, item i
# under item (i-1)/50 and the first 50 under "you"; numbers follow the
# items' order. The caller adds their item rows.
bench_addresses_sql() {
  local n=$1
  cat <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)
INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, alias,
                           special, created_at, updated_at)
SELECT 'item-' || i,
       CASE WHEN (i - 1) / 50 = 0 THEN (SELECT cursor FROM cursors WHERE type = 'user')
            ELSE 'item-' || ((i - 1) / 50) END,
       (SELECT cursor FROM cursors WHERE type = 'user'), NULL, 'tree', '', '', 0,
       1700000000 + i, 1700000000 + i
FROM n;
SQL
}
