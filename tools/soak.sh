#!/bin/sh
# Soak test of the match loop, run by hand (minutes, real network and signals; not part of ./test):
#
#   tools/soak.sh [--part flaky|offline|server-stop|kill] [BUILD_DIR]    # default: every part; build
#
# flaky        Twenty matches from a fresh install against a local content server that drops 30 %
#              of the requests and answers the rest 400 ms late: the run must end (no crash, no
#              screen that stops taking the player on: every wait of the script has a time-out),
#              and every coin credited (each "source" event, less each "sinks" event) must be in the
#              store at the end, match by match.
# offline      The same twenty matches with --offline (no network at all): the same checks, and no
#              lost-connection pop-up (every picture of the match is built in).
# server-stop  The same twenty matches on an install without its item pictures (they live on the
#              content server, as a thin install keeps them; the device cache fills as they come).
#              In every match the server is stopped just before submit, when the competitor's
#              pictures are asked for, and started again on the same port after her 10 s wait:
#              each match whose competitor wears a picture not yet on the device shows the
#              lost-connection pop-up after the wait, not before; its retry brings her on and the
#              match goes on to the result; a match whose pictures are all cached goes straight on.
#              Every coin credited is in the store, match by match.
# kill         The game killed with SIGKILL at 20 random moments of a match, each time restarted:
#              the preference store passes SQLite's integrity check, the coins credited before the
#              kill are all there after it, and the restart reaches the menu with no error line.
#
# Figures go to stdout; the work folder (logs, profiles) is kept and named at the end.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
parts="flaky offline server-stop kill"
if [ "${1:-}" = "--part" ]; then
  case "${2:-}" in
    flaky | offline | server-stop | kill) parts=$2 ;;
    *) echo "soak: --part takes flaky, offline, server-stop or kill" >&2; exit 64 ;;
  esac
  shift 2
fi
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
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM
failed=0
wants() { case " $parts " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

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

# Starts the content server on ROOT ($1) and PORT ($2, 0: a free one) with more flags; sets
# server_pid and url.
start_server() {
  srv_root=$1 port=$2
  shift 2
  : > "$work/server.out"
  "$server" --root "$srv_root" --port "$port" "$@" >> "$work/server.out" 2>&1 &
  server_pid=$!
  url=
  for _ in $(seq 100); do
    url=$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$work/server.out")
    [ -n "$url" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "soak: the content server did not start:" >&2; cat "$work/server.out" >&2; exit 1
}
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

# Plays a probe ($2) in folder $1 with more game flags; sets rc and secs. The game runs in the
# background so a part can act on the script's hand-off files meanwhile (the function named by
# $handoff, called every 50 ms while the game runs).
handoff=
play() {
  folder=$1 probe=$2
  shift 2
  mkdir -p "$folder"
  start=$(date +%s.%N)
  (cd "$folder" && exec "$game" --headless --seed 1 --dt 0.05 --data-dir data --script "$probe" "$@" > run.out 2>&1) &
  game_pid=$!
  if [ -n "$handoff" ]; then
    while kill -0 "$game_pid" 2>/dev/null; do
      "$handoff" "$folder"
      sleep 0.05
    done
  fi
  set +e
  wait "$game_pid"
  rc=$?
  set -e
  game_pid=
  secs=$(python3 -c "import time; print(round(time.time() - $start, 1))")
  echo "exit code $rc after $secs s"
  if [ "$rc" -ne 0 ]; then
    echo "FAIL: the run did not end cleanly:"; grep -E "Script failed|\.txt:[0-9]+:|^\[E\]" "$folder/run.out" | tail -5
    failed=1
  fi
}

# Match by match: the coins in the store move exactly by what was credited and spent; the
# lost-connection pop-ups each match showed and retried. $1: the run's folder; $2: "down" when the
# server was stopped around each submit (then a failed picture request must have shown the pop-up).
check_matches() {
  python3 - "$1" "$1/data/debug.log" "${2:-}" <<'EOF'
import json, os, re, sys
folder, log, mode = sys.argv[1], sys.argv[2], sys.argv[3]
text = open(log).read().splitlines()
# The install's first coins, as the menu reports them before any match.
first = next(int(m.group(1)) for l in text if (m := re.search(r"user_property cur_soft .*value=(\d+)", l)))
marks = [i for i, l in enumerate(text) if "Memory probe-match-" in l]
coins, bad, played, popups, retries, rows = first, 0, 0, 0, 0, []
for n in range(1, len(marks)):
    seg = text[marks[n - 1]:marks[n]]
    got = sum(int(m.group(1)) for l in seg if " event source " in l and "type=coin" in l and (m := re.search(r"amount=(-?\d+)", l)))
    spent = sum(int(m.group(1)) for l in seg if " event sinks " in l and "type=coin" in l and (m := re.search(r"amount=(-?\d+)", l)))
    shown = sum("the competitor's pictures did not arrive" in l for l in seg)
    retried = sum("tap-if taps Canvas/PopupLostConnection/Box/RetryButton" in l for l in seg)
    pictures_failed = sum(bool(re.search(r"http: GET \S*/uploads/item/\S* failed", l)) for l in seg)
    errors = [l for l in seg if l.startswith("[E]")]
    path = os.path.join(folder, f"prefs_{n}.json")
    if not os.path.exists(path):
        break
    played = n
    stored = json.load(open(path))["SOFT_CURRENCY"]["value"]
    coins += got - spent
    popups += shown
    retries += retried
    row = f"match {n:2}: +{got - spent:4} coins, store {stored:5} (credited {coins:5}); pop-ups {shown}, retried {retried}"
    if mode == "down":
        row += f"; her pictures asked while the server was down: {pictures_failed}"
    rows.append(row)
    if stored != coins:
        print(f"FAIL: match {n}: {coins} coins credited in all, {stored} in the store")
        bad = 1
    if shown != retried:
        print(f"FAIL: match {n}: {shown} lost-connection pop-up(s), {retried} retried")
        bad = 1
    if mode == "down" and pictures_failed and not shown:
        print(f"FAIL: match {n}: her pictures failed to come, and no lost-connection pop-up")
        bad = 1
    if mode == "offline" and shown:
        print(f"FAIL: match {n}: a lost-connection pop-up offline, where every picture is built in")
        bad = 1
    if errors:
        print(f"FAIL: match {n}: {len(errors)} error line(s), first: {errors[0]}")
        bad = 1
print("\n".join(rows))
print(f"matches finished: {played}; coins credited in all: {coins - first}; store agrees: {'no' if bad else 'yes'}; "
      f"lost-connection pop-ups: {popups}, retried: {retries}")
sys.exit(bad)
EOF
}

# ---------------------------------------------------------------- flaky content server
if wants flaky; then
  echo "== 20 matches, content server at --fail-rate 0.3 --delay-ms 400"
  start_server "$build/server-root" 0 --fail-rate 0.3 --delay-ms 400
  python3 "$root/tools/twenty_matches.py" --write-probe "$work/flaky.txt" --flaky-network
  play "$work/flaky" ../flaky.txt --server "$url"
  stop_server
  log="$work/flaky/data/debug.log"
  dropped=$(grep -c "http: GET .* failed" "$log" || true)
  echo "requests the game saw fail: $dropped"
  check_matches "$work/flaky" > "$work/flaky/matches.txt" || failed=1
  grep -v "^match " "$work/flaky/matches.txt"
fi

# ---------------------------------------------------------------- offline
if wants offline; then
  echo "== 20 matches, --offline"
  python3 "$root/tools/twenty_matches.py" --write-probe "$work/offline.txt"
  play "$work/offline" ../offline.txt --offline
  check_matches "$work/offline" offline > "$work/offline/matches.txt" || failed=1
  grep -v "^match " "$work/offline/matches.txt"
fi

# ---------------------------------------------------------------- server stopped mid-match
if wants server-stop; then
  echo "== 20 matches, item pictures on the content server, the server stopped at each submit and restarted"
  # The install without its item pictures, and a content root that serves them.
  mkdir -p "$work/thin"
  cp -r "$build/resources" "$work/thin/resources"
  rm -rf "$work/thin/resources/uploads/item"
  cp -r "$build/server-root" "$work/thin/server-root"
  cp -r "$build/resources/uploads/item/." "$work/thin/server-root/uploads/item/"
  start_server "$work/thin/server-root" 0
  port=${url##*:}
  port=${port%%/*}
  python3 "$root/tools/twenty_matches.py" --write-probe "$work/stop.txt" --server-stop
  n=1 stopped=0 restarts=0 restart_ms=
  server_stop_handoff() {
    if [ "$stopped" -eq 0 ] && [ -f "$1/stop_$n.json" ]; then
      stop_server
      stopped=1
      : > "$1/server_down_$n"
    elif [ "$stopped" -eq 1 ] && [ -f "$1/start_$n.json" ]; then
      t0=$(date +%s%N)
      start_server "$work/thin/server-root" "$port"
      restart_ms="$restart_ms $(( ($(date +%s%N) - t0) / 1000000 ))"
      restarts=$((restarts + 1))
      stopped=0
      : > "$1/server_up_$n"
      n=$((n + 1))
    fi
  }
  handoff=server_stop_handoff
  play "$work/stop" ../stop.txt --resources "$work/thin/resources" --server "$url"
  handoff=
  stop_server
  echo "server stops: $((n - 1 + stopped)); restarts on port $port: $restarts (ms to listening:$restart_ms)"
  check_matches "$work/stop" down > "$work/stop/matches.txt" || failed=1
  cat "$work/stop/matches.txt"
fi

# ---------------------------------------------------------------- SIGKILL mid-match
if wants kill; then
  echo "== 20 kills (SIGKILL) at random moments of a match, offline"
  data="$work/kill/data"
  mkdir -p "$work/kill"
  # From a profile an earlier part left (past the guided match), or the guided match played here.
  for from in flaky offline; do
    if [ ! -d "$data" ] && [ -d "$work/$from/data" ]; then
      cp -r "$work/$from/data" "$data" && rm -f "$data"/debug.log
    fi
  done
  if [ ! -d "$data" ]; then
    python3 "$root/tools/twenty_matches.py" --write-probe "$work/guided.txt" --matches 1
    play "$work/kill" ../guided.txt --offline
    rm -f "$data"/debug.log
  fi
  python3 "$root/tools/twenty_matches.py" --write-probe "$work/kill.txt" --first 2 --matches 3
  # A win count that opens a topic shows its pop-up over the menu first, as it would to the player.
  cat > "$work/restart.txt" <<'EOF'
wait-for Canvas/HomeUI/StartBtn 40
tap-if Canvas/PopupUnlockNewTopic/Window/OkButton 3
wait-tappable Canvas/HomeUI/StartBtn 10
dump-prefs after.json
EOF
  restart() {  # $1: label; answers through $after_coins
    r0=$(lines "$data/debug.log")
    rm -f "$work/kill/after.json"
    if ! (cd "$work/kill" && "$game" --headless --offline --seed 1 --dt 0.05 --data-dir data --script ../restart.txt > restart.out 2>&1); then
      echo "FAIL ($1): the restart did not reach the menu:"; tail -3 "$work/kill/restart.out"; failed=1
    fi
    errors=$(tail -n +"$((r0 + 1))" "$data/debug.log" | grep -c '^\[E\]' || true)
    if [ "$errors" -ne 0 ]; then
      echo "FAIL ($1): the restart logged $errors error line(s):"; tail -n +"$((r0 + 1))" "$data/debug.log" | grep '^\[E\]' | head -3; failed=1
    fi
    # No dump (the restart never reached the menu) reads as -1, never as the last restart's figure.
    after_coins=-1
    if [ -f "$work/kill/after.json" ]; then after_coins=$(pref "$work/kill/after.json" SOFT_CURRENCY); fi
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
    if [ "$after_coins" -lt 0 ]; then
      echo "FAIL (kill $i): no store to read after the restart"; after_coins=$want
    elif [ "$after_coins" -ne "$want" ]; then
      echo "FAIL (kill $i): a granted reward is not in the store"; lost=$((lost + 1)); failed=1
    fi
    granted_total=$((granted_total + granted))
    coins=$after_coins
  done
  echo "kills: 20; corrupt stores: $integrity_bad; rewards lost: $lost; coins granted across the kills: $granted_total"
fi

echo "work folder: $work"
[ "$failed" -eq 0 ] && echo "soak: PASS" || { echo "soak: FAIL"; exit 1; }
