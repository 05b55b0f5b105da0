#!/usr/bin/env bash
# Load on vintu-server, over HTTPS on loopback only: REQUESTS (2000) signed
# calendar waits, each with a fresh nonce, from CLIENTS (8) concurrent
# clients (bench/server_load_bench.cpp), first against one server on SQLite,
# then against the same while IDLE (1000) idle connections and SLOW (8)
# clients sending a byte at a time are held open, then against two servers
# sharing one PostgreSQL 15 database (started here in a temporary directory,
# as the user postgres when run as root). Prints throughput and p50/p99/max
# latency per set-up and fails on any error.
# With ASAN=1 the same runs on an AddressSanitizer build (build-asan-bench):
# the servers are stopped with SIGTERM and the run fails when a server or the
# load program reports a leak or any other sanitizer error.
# Each run is bounded: DEADLINE (300) seconds per set-up. BUILD_DIR names
# another build tree to use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
requests=${REQUESTS:-2000}
clients=${CLIENTS:-8}
deadline=${DEADLINE:-300}
pg_bin=/usr/lib/postgresql/15/bin

if [[ "${ASAN:-}" == "1" ]]; then
  build="${BUILD_DIR:-$root/build-asan-bench}"
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINTU_SANITIZE=ON -DVINTU_BENCH=ON -DVINTU_WERROR=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
else
  build="${BUILD_DIR:-$root/build-bench}"
  options=(-DCMAKE_BUILD_TYPE=Release -DVINTU_BENCH=ON -DVINTU_WERROR=ON)
fi
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
  "$root/scripts/build.sh" "$build" --target vintu-server --target bench_server_load "${options[@]}"

work=$(mktemp -d /tmp/vintu-load-XXXXXX)
chmod 711 "$work"  # the PostgreSQL user reaches its directory inside
pids=()
pg_started=0
as_pg() { if [[ $EUID -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ $pg_started -eq 1 ]]; then as_pg "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/make-dev-cert.sh" "$work/certs" >/dev/null
ssh-keygen -q -t ed25519 -N '' -C bench -f "$work/key"
mkdir "$work/calendars"
# Two events today in UTC (the servers run with TZ=UTC0), one of them recurring.
today=$(date -u +%Y%m%d)
cat >"$work/calendars/bench@example.com.ics" <<ICS
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//vintu//bench//EN
BEGIN:VEVENT
UID:standup@bench
DTSTART:20200101T090000Z
DTEND:20200101T091500Z
RRULE:FREQ=DAILY
SUMMARY:Standup
END:VEVENT
BEGIN:VEVENT
UID:review@bench
DTSTART:${today}T140000Z
DTEND:${today}T150000Z
SUMMARY:Review
END:VEVENT
END:VCALENDAR
ICS

# Starts a server on DB; sets $port and appends its pid to pids.
start_server() {
  local db=$1 log=$2
  TZ=UTC0 "$build/vintu-server" --listen 127.0.0.1:0 --cert "$work/certs/server.pem" \
    --key "$work/certs/server.key" --db "$db" --calendar "$work/calendars" 2>"$log" &
  pids+=($!)
  for _ in $(seq 1 500); do
    port=$(sed -n 's/.*listening address=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [[ -n "$port" ]] && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$log" >&2; return 1; }
    sleep 0.05
  done
  echo "bench: server did not start" >&2
  return 1
}

# Stops every server with SIGTERM; fails when one does not exit cleanly
# (a sanitizer report makes the exit status non-zero).
stop_servers() {
  local status=0
  for pid in "${pids[@]}"; do
    kill -TERM "$pid"
    wait "$pid" || { echo "bench: server $pid exited with $?" >&2; status=1; }
  done
  pids=()
  return $status
}

run_load() {
  SSL_CERT_FILE="$work/certs/ca.pem" no_proxy=127.0.0.1 "$build/bench_server_load" \
    --key "$work/key" --email bench@example.com --requests "$requests" --clients "$clients" \
    --deadline "$deadline" "$@"
}

status=0
echo "== one server, SQLite"
start_server "$work/accounts.db" "$work/sqlite.log"
run_load "https://127.0.0.1:$port" || status=1
echo "== one server, SQLite, with ${IDLE:-1000} idle and ${SLOW:-8} slow connections held"
run_load --idle "${IDLE:-1000}" --slow "${SLOW:-8}" "https://127.0.0.1:$port" || status=1
stop_servers || status=1
if grep -q "Sanitizer" "$work/sqlite.log"; then grep -A20 "Sanitizer" "$work/sqlite.log" >&2; status=1; fi

echo "== two servers, one PostgreSQL database"
[[ -x "$pg_bin/initdb" ]] || { echo "bench: install the Debian package postgresql (15)" >&2; exit 1; }
mkdir "$work/pg"
[[ $EUID -eq 0 ]] && chown postgres: "$work/pg"
as_pg "$pg_bin/initdb" -D "$work/pg/data" -U vintu -A trust -E UTF8 --locale=C --no-instructions >/dev/null
pg_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
as_pg "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
  -o "-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1" start >/dev/null
pg_started=1
url="postgresql://vintu@127.0.0.1:$pg_port/postgres"
start_server "$url" "$work/pg1.log"
first=$port
start_server "$url" "$work/pg2.log"
second=$port
run_load "https://127.0.0.1:$first" "https://127.0.0.1:$second" || status=1
stop_servers || status=1
for log in "$work/pg1.log" "$work/pg2.log"; do
  if grep -q "Sanitizer" "$log"; then grep -A20 "Sanitizer" "$log" >&2; status=1; fi
done
[[ $status -eq 0 ]] && echo "no errors${ASAN:+, no sanitizer reports}"
exit $status
