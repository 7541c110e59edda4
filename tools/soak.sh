#!/bin/sh
# Soak test of the match loop, run by hand (minutes, real network and signals; not part of ./test):
#
#   tools/soak.sh [BUILD_DIR]          # default: build
#
# 1. Twenty matches from a fresh install against a local content server that drops 30 % of the
#    requests and answers the rest 400 ms late: the run must end (no crash, no screen that stops
#    taking the player on: every wait of the script has a time-out), and every coin credited
#    (each "source" event, less each "sinks" event) must be in the store at the end, match by
#    match.
# 2. The game killed with SIGKILL at 20 random moments of a match, each time restarted: the
#    preference store passes SQLite's integrity check, the coins credited before the kill are all
#    there after it, and the restart reaches the menu with no error line.
#
# Figures go to stdout; the work folder (logs, profiles) is kept and named at the end.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
game="$build/stylora"
server="$build/stylora-server"
for f in "$game" "$server"; do
  [ -x "$f" ] || { echo "soak: $f is missing (build first)" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "soak: needs the sqlite3 command (apt-get install sqlite3)" >&2; exit 1; }
work=$(mktemp -d /tmp/stylora-soak.XXXXXX)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT INT TERM

# Coins credited and spent in the log lines after line $2 of file $1: "credited spent".
coin_moves() {
  tail -n +"$(($2 + 1))" "$1" | awk '
    / analytics: event source / && / type=coin / { for (i = 1; i <= NF; i++) if ($i ~ /^amount=/) c += substr($i, 8) }
    / analytics: event sinks / && / type=coin / { for (i = 1; i <= NF; i++) if ($i ~ /^amount=/) s += substr($i, 8) }
    END { printf "%d %d\n", c, s }'
}
# A stored int from a dump-prefs file.
pref() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], {"value": 0})["value"])' "$1" "$2"; }
lines() { [ -f "$1" ] && wc -l < "$1" || echo 0; }

# ---------------------------------------------------------------- 1. flaky content server
echo "== 20 matches, content server at --fail-rate 0.3 --delay-ms 400"
"$server" --root "$build/server-root" --port 0 --fail-rate 0.3 --delay-ms 400 > "$work/server.out" 2>&1 &
server_pid=$!
url=
for _ in $(seq 50); do
  url=$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$work/server.out")
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "soak: the content server did not start:" >&2; cat "$work/server.out" >&2; exit 1; }
python3 "$root/tools/twenty_matches.py" --write-probe "$work/flaky.txt" --flaky-network
mkdir -p "$work/flaky"
start=$(date +%s)
set +e
(cd "$work/flaky" && "$game" --headless --seed 1 --dt 0.05 --server "$url" --data-dir data --script ../flaky.txt > run.out 2>&1)
rc=$?
set -e
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=
echo "exit code $rc after $(( $(date +%s) - start )) s"
failed=0
if [ "$rc" -ne 0 ]; then
  echo "FAIL: the run did not end cleanly:"; grep -E "Script failed|^\[E\]" "$work/flaky/run.out" | tail -5
  failed=1
fi
log="$work/flaky/data/debug.log"
retries=$(grep -c "tap-if taps Canvas/PopupLostConnection" "$log" || true)
dropped=$(grep -c "http: GET .* failed" "$log" || true)
echo "requests the game saw fail: $dropped; lost-connection pop-ups retried: $retries"
# Match by match: the coins in the store move exactly by what was credited and spent.
python3 - "$work/flaky" "$log" <<'EOF' || failed=1
import json, os, re, sys
folder, log = sys.argv[1], sys.argv[2]
text = open(log).read().splitlines()
# The install's first coins, as the menu reports them before any match.
first = next(int(m.group(1)) for l in text if (m := re.search(r"user_property cur_soft .*value=(\d+)", l)))
marks = [i for i, l in enumerate(text) if "Memory probe-match-" in l]
coins, bad, n = first, 0, 0
for n in range(1, len(marks)):
    seg = text[marks[n - 1]:marks[n]]
    got = sum(int(m.group(1)) for l in seg if " event source " in l and "type=coin" in l and (m := re.search(r"amount=(-?\d+)", l)))
    spent = sum(int(m.group(1)) for l in seg if " event sinks " in l and "type=coin" in l and (m := re.search(r"amount=(-?\d+)", l)))
    path = os.path.join(folder, f"prefs_{n}.json")
    if not os.path.exists(path):
        break
    stored = json.load(open(path))["SOFT_CURRENCY"]["value"]
    coins += got - spent
    if stored != coins:
        print(f"FAIL: match {n}: {coins} coins credited in all, {stored} in the store")
        bad = 1
print(f"matches finished: {n if marks else 0}; coins credited in all: {coins - first}; store agrees: {'no' if bad else 'yes'}")
sys.exit(bad)
EOF

# ---------------------------------------------------------------- 2. SIGKILL mid-match
echo "== 20 kills (SIGKILL) at random moments of a match, offline"
data="$work/kill/data"
mkdir -p "$work/kill"
# From the profile the first part left (past the guided match), or a fresh one if it got nowhere.
[ -d "$work/flaky/data" ] && cp -r "$work/flaky/data" "$data" && rm -f "$data"/debug.log
python3 "$root/tools/twenty_matches.py" --write-probe "$work/kill.txt" --first 2 --matches 3
cat > "$work/restart.txt" <<'EOF'
wait-tappable Canvas/HomeUI/StartBtn 40
dump-prefs after.json
EOF
restart() {  # $1: label; answers through $after_coins
  r0=$(lines "$data/debug.log")
  if ! (cd "$work/kill" && "$game" --headless --offline --seed 1 --dt 0.05 --data-dir data --script ../restart.txt > restart.out 2>&1); then
    echo "FAIL ($1): the restart did not reach the menu:"; tail -3 "$work/kill/restart.out"; failed=1
  fi
  errors=$(tail -n +"$((r0 + 1))" "$data/debug.log" | grep -c '^\[E\]' || true)
  if [ "$errors" -ne 0 ]; then
    echo "FAIL ($1): the restart logged $errors error line(s):"; tail -n +"$((r0 + 1))" "$data/debug.log" | grep '^\[E\]' | head -3; failed=1
  fi
  after_coins=$(pref "$work/kill/after.json" SOFT_CURRENCY)
}
restart baseline
coins=$after_coins
integrity_bad=0 lost=0 granted_total=0
for i in $(seq 20); do
  n0=$(lines "$data/debug.log")
  # A match takes 4 to 6 s of real time here (boot about 0.3 s): a moment anywhere in the first one or two.
  moment=$(python3 -c "import random; random.seed($i * 7919); print(round(random.uniform(0.4, 9.0), 2))")
  (cd "$work/kill" && exec "$game" --headless --offline --seed "$i" --dt 0.05 --data-dir data --script ../kill.txt > kill.out 2>&1) &
  pid=$!
  sleep "$moment"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  set -- $(coin_moves "$data/debug.log" "$n0")
  granted=$1 spent=$2
  check=$(sqlite3 "$data/prefs.sqlite" "PRAGMA integrity_check;" 2>&1 || true)
  [ "$check" = ok ] || { echo "FAIL (kill $i): the store is corrupt: $check"; integrity_bad=$((integrity_bad + 1)); failed=1; }
  r0=$(lines "$data/debug.log")
  restart "kill $i"
  want=$((coins + granted - spent))
  state=$(head -n "$r0" "$data/debug.log" | tail -n +"$((n0 + 1))" | grep -o 'Memory probe-match-[0-9]*' | tail -1)
  printf 'kill %2d at %5.2f s (%s): +%d coins granted, store %d (expected %d)\n' "$i" "$moment" "$(echo "${state:-boot}" | sed "s/Memory probe-//")" "$granted" "$after_coins" "$want"
  if [ "$after_coins" -ne "$want" ]; then
    echo "FAIL (kill $i): a granted reward is not in the store"; lost=$((lost + 1)); failed=1
  fi
  granted_total=$((granted_total + granted))
  coins=$after_coins
done
echo "kills: 20; corrupt stores: $integrity_bad; rewards lost: $lost; coins granted across the kills: $granted_total"
echo "work folder: $work"
[ "$failed" -eq 0 ] && echo "soak: PASS" || { echo "soak: FAIL"; exit 1; }
