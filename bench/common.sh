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
