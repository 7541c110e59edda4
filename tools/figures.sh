#!/usr/bin/env bash
# The start-up, size and memory figures of the game, measured from outside as whole processes:
#
#   boot frame    exec -> the boot scene's first frame drawn, headless, built-in content, a fresh
#                 data folder (`--frames 1`; the figure includes the exit, so it is an upper bound)
#   menu ready    exec -> the main menu's start button showing with its start-up checks run, the
#                 designed waits (boot animation, timed waits, tweens) taken out by running the
#                 game clock 1000 times faster (`--time-scale 1000`); the plain run beside it
#   install size  the tree `cmake --install` writes (the executable and its resource pack)
#   peak RSS      the largest resident size of a run, from the kernel's accounting (/usr/bin/time):
#                 boot -> menu; boot -> menu -> a match as a player gets there (taps on the start
#                 buttons, two items of the strip tapped on); a match entered directly and dressed
#                 with long pieces (`start-match`, `wear`). MB are 10^6 bytes.
#   busiest frame the match screen's busiest frame and the plain copy of the images it shows
#                 (build/bench/bench_gameplay_screen: p50, p99, and the p99 ratio to SDL copies
#                 of the same images stretched as drawn, and to 1:1 copies of them stretched
#                 beforehand), when the bench is built
#   item tap      the frame right after a tap on an item's cell shows the item, built-in
#                 pictures (the ItemTapFrame test of build/tests/test_matchflow), when built
#
# Each timed command runs RUNS times (default 11) after one warm-up; the median is the figure, the
# min and max show how noisy the machine was.
#
#   tools/figures.sh [--build DIR] [--runs N]
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
runs=11
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "figures.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done
game="$build/stylora"
[ -x "$game" ] || { echo "figures.sh: no $game; build first (./test or cmake --build build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "figures.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

cat >"$work/menu.txt" <<'EOF'
wait-for Canvas/HomeUI/StartBtn 15
expect-log MainMenu start-up: CheckDailyReward
quit
EOF
cat >"$work/played.txt" <<'EOF'
wait-for Canvas/HomeUI/StartBtn 15
tap Canvas/HomeUI/StartBtn
wait-for Canvas/NewMatchPopup/Window/StartBtn 12
wait 0.8
tap Canvas/NewMatchPopup/Window/StartBtn
wait-for Canvas/PreviewButton 15
wait 2
tap-at 232 1250
wait 1
tap-at 100 1250
wait 3
quit
EOF
cat >"$work/match.txt" <<'EOF'
start-match 101
wear 10103
wear 10403
wait 3
quit
EOF

# One run of the game with a fresh data folder; prints its wall seconds. Fails on a failed run.
run_once() {
  rm -rf "$work/data"
  local t0=$EPOCHREALTIME
  if ! timeout 120 "$game" --headless --offline --seed 1 --data-dir "$work/data" "$@" >"$work/out.txt" 2>&1; then
    echo "figures.sh: the run failed: $game $*" >&2
    tail -5 "$work/out.txt" >&2
    exit 1
  fi
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

# min / median / max of RUNS runs after one warm-up, in milliseconds.
timed() {
  local label="$1" target="$2"
  shift 2
  run_once "$@" >/dev/null
  local i
  for ((i = 0; i < runs; i++)); do run_once "$@"; done | sort -n | awk -v label="$label" -v target="$target" '
    { v[NR] = $1 * 1000 }
    END { printf "%-34s median %7.1f ms   (min %.1f, max %.1f, %d runs)   target %s\n", label, v[int((NR + 1) / 2)], v[1], v[NR], NR, target }'
}

# Peak resident size of one run, in MB.
peak() {
  local label="$1" target="$2"
  shift 2
  rm -rf "$work/data"
  timeout 120 /usr/bin/time -f "%M" -o "$work/rss.txt" "$game" --headless --offline --seed 1 --data-dir "$work/data" "$@" \
    >"$work/out.txt" 2>&1 || { echo "figures.sh: the run failed: $*" >&2; tail -5 "$work/out.txt" >&2; exit 1; }
  awk -v label="$label" -v target="$target" '{ printf "%-34s %7.1f MB   target %s\n", label, $1 * 1024 / 1e6, target }' "$work/rss.txt"
}

echo "Stylora figures, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo '?')"
timed "exec -> first boot frame" "<= 100 ms" --frames 1
timed "exec -> menu ready, waits out" "<= 300 ms" --time-scale 1000 --script "$work/menu.txt"
timed "exec -> menu ready, as designed" "-" --script "$work/menu.txt"

cmake --install "$build" --prefix "$work/install" >/dev/null
bytes=$(du -sb "$work/install" | cut -f1)
awk -v b="$bytes" 'BEGIN { printf "%-34s %7.1f MB   target <= 25 MB\n", "installed game + built-in content", b / 1e6 }'
(cd "$work/install" && find . -type f -printf '  %-32p %s bytes\n' | sort)

peak "peak RSS, boot -> menu" "-" --script "$work/menu.txt"
peak "peak RSS, boot -> menu -> match" "<= 120 MB" --script "$work/played.txt"
peak "peak RSS, start-match + wear" "-" --scene GamePlay --script "$work/match.txt"

bench="$build/bench/bench_gameplay_screen"
if [ -x "$bench" ]; then
  line=$("$bench" 2>/dev/null | grep '^BM_BusiestGameplayFrame' || true)
  counter() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$line"; }
  if [ -n "$line" ]; then
    printf "%-34s p50 %.2f ms, p99 %.2f ms   target p99 <= 8.3 ms\n" "busiest match frame" "$(counter p50_ms)" "$(counter p99_ms)"
    printf "%-34s p99 %.2fx (SDL stretching), %.2fx (1:1 copies)   target <= 2x\n" "  vs the plain copy of its images" \
      "$(counter ratio_p99)" "$(counter ratio1_p99)"
  else
    echo "figures.sh: $bench gave no figures" >&2
  fi
fi
flow="$build/tests/test_matchflow"
if [ -x "$flow" ]; then
  if "$flow" --gtest_filter='ItemTapFrame.*' >"$work/tap.txt" 2>&1; then
    printf "%-34s next frame   target next frame\n" "item tap -> item visible"
  else
    printf "%-34s LATER (ItemTapFrame fails)   target next frame\n" "item tap -> item visible"
  fi
fi
