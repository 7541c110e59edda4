#!/usr/bin/env bash
# Soak: the game played again and again where things go wrong, run by hand.
#
#   1. A flaky content server (`--fail-rate 0.3 --delay-ms 400`): the match script is played MATCHES
#      times in one install, each run a fresh start of the game. Every run must end well (no crash,
#      no screen stuck past the script's own time-outs, no run past 5 minutes), the store must pass
#      SQLite's integrity check, and the played-match count must grow by one a run.
#   2. Kills: KILLS times the match script is started on one install and killed with SIGKILL at a
#      random moment of the run; the game is then started again on the same install. Every start
#      must reach the menu cleanly, the store must pass the integrity check, and what was stored
#      before the kill (the played-match count, the match counters, coins, cash, keys) must never
#      go back.
#
#   tools/soak/soak.sh [--build DIR] [--script FILE] [--matches N] [--kills N] [--seed N] [--keep DIR]
#
# --script is the match script to play, repeatable on one install (default tools/soak/match.txt; it
# must not spend coins, cash or keys, or their check says so). Needs sqlite3 (tools/deps.sh).
set -euo pipefail

top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build"
script="$top/tools/soak/match.txt"
matches=20
kills=20
seed=1
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --script) script="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    --matches) matches="$2"; shift 2 ;;
    --kills) kills="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done
game="$build/stylora"
server="$build/stylora-server"
for f in "$game" "$server"; do [ -x "$f" ] || { echo "soak.sh: no $f; build first" >&2; exit 1; }; done
[ -f "$script" ] || { echo "soak.sh: no script $script" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "soak.sh: sqlite3 is needed (tools/deps.sh)" >&2; exit 1; }

work="${keep:-$(mktemp -d)}"
mkdir -p "$work"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -z "$keep" ] && rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
RANDOM=$seed
failures=0
fail() {
  echo "  FAIL: $*"
  failures=$((failures + 1))
}

# Boot to the menu on an install and write its store as JSON; the exit code says whether it started cleanly.
cat >"$work/check.txt" <<EOF
wait-for Canvas/HomeUI/StartBtn 15
dump-prefs $work/prefs.json
quit
EOF
pref() {  # KEY -> its stored value in the last dump (0 when absent)
  sqlite3 :memory: "select coalesce(json_extract(readfile('$work/prefs.json'), '\$.$1.value'), 0)"
}
intact() {  # DATA_DIR -> "ok" when the preference store passes SQLite's check
  local db="$1/prefs.sqlite"
  [ -f "$db" ] || { echo "no store"; return; }
  sqlite3 "$db" "PRAGMA integrity_check" 2>&1 | head -1
}

# ---- 1. the flaky server ---------------------------------------------------------------------------
echo "1. $matches runs of $(basename "$script") against a server failing 30% of requests, 400 ms late"
"$server" --root "$build/server-root" --port 0 --fail-rate 0.3 --delay-ms 400 --seed "$seed" >"$work/server.log" 2>&1 &
server_pid=$!
url=""
for _ in $(seq 50); do
  url="$(grep -o 'http://[^ ]*/' "$work/server.log" | head -n 1 || true)"
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "soak.sh: the content server did not start"; cat "$work/server.log"; exit 1; }
data="$work/flaky"
rm -rf "$data"
played=0
for ((i = 1; i <= matches; i++)); do
  rc=0
  timeout 300 "$game" --headless --seed "$((seed + i))" --server "$url" --data-dir "$data" --script "$script" \
    >"$work/run.log" 2>&1 || rc=$?
  line="run $i: exit $rc"
  [ "$rc" -eq 0 ] || fail "$line: $(grep -m1 -E '^/.*\.txt:[0-9]+:' "$work/run.log" || tail -1 "$work/run.log")"
  [ "$(intact "$data")" = "ok" ] || fail "run $i: the store fails its integrity check: $(intact "$data")"
  if timeout 60 "$game" --headless --offline --data-dir "$data" --script "$work/check.txt" >"$work/check.log" 2>&1; then
    now=$(pref NUMBER_MATCH_PLAYED_COUNT)
    [ "$rc" -ne 0 ] || [ "$now" -eq $((played + 1)) ] || fail "run $i: $now matches counted, $((played + 1)) played"
    played=$now
  else
    fail "run $i: the next start does not reach the menu"
  fi
  echo "  $line, matches counted $played"
done
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""

# ---- 2. kills --------------------------------------------------------------------------------------
data="$work/killed"
rm -rf "$data"
t0=$EPOCHREALTIME
timeout 300 "$game" --headless --offline --seed "$seed" --data-dir "$data" --script "$script" >"$work/run.log" 2>&1 ||
  { echo "soak.sh: the match script fails on its own"; tail -3 "$work/run.log"; exit 1; }
length_ms=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
echo "2. $kills kills at random moments of a ${length_ms} ms run, each followed by a fresh start"
keys="NUMBER_MATCH_PLAYED_COUNT COMPLETE_XXX_MATCHES SOFT_CURRENCY HARD_CURRENCY KEY"
timeout 60 "$game" --headless --offline --data-dir "$data" --script "$work/check.txt" >"$work/check.log" 2>&1 ||
  { echo "soak.sh: the install does not start after a clean run"; exit 1; }
declare -A last
for k in $keys; do last[$k]=$(pref "$k"); done
for ((i = 1; i <= kills; i++)); do
  at_ms=$((RANDOM % length_ms + 1))
  "$game" --headless --offline --seed "$((seed + i))" --data-dir "$data" --script "$script" >"$work/run.log" 2>&1 &
  pid=$!
  sleep "$(awk -v m="$at_ms" 'BEGIN { printf "%.3f", m / 1000 }')"
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    how="killed at $at_ms ms"
  else
    rc=0
    wait "$pid" || rc=$?
    how="ended by itself (exit $rc) before $at_ms ms"
    [ "$rc" -eq 0 ] || fail "kill $i: the run died on its own: exit $rc"
  fi
  [ "$(intact "$data")" = "ok" ] || fail "kill $i: the store fails its integrity check: $(intact "$data")"
  if ! timeout 60 "$game" --headless --offline --data-dir "$data" --script "$work/check.txt" >"$work/check.log" 2>&1; then
    fail "kill $i: the start after the kill does not reach the menu: $(grep -m1 -E '^/.*\.txt:[0-9]+:|\[E\]' "$work/check.log" || true)"
    continue
  fi
  if grep -q '^\[E\]' "$work/check.log"; then fail "kill $i: the start after the kill logs an error: $(grep -m1 '^\[E\]' "$work/check.log")"; fi
  summary=""
  for k in $keys; do
    v=$(pref "$k")
    [ "$v" -ge "${last[$k]}" ] || fail "kill $i: $k went back from ${last[$k]} to $v"
    last[$k]=$v
    summary="$summary $k=$v"
  done
  echo "  kill $i: $how; clean start;$summary"
done

if [ "$failures" -eq 0 ]; then
  echo "soak: passed"
else
  echo "soak: $failures failure(s)"
  exit 1
fi
