#!/usr/bin/env bash
# Writes a screenshot of every screen and pop-up of the loop in English, Chinese and Vietnamese:
# the boot screen, the main menu (first launch with its hint, then a returning player), the topic
# unlock, the shop, the not-enough-coin, offline and free-coin pop-ups, the new-match pop-up, the
# transition cover, the match, its preview, the make-up notice, the countdown and the result, and a
# rewarded video before and after its reward. Headless, offline, seeded: the same pictures every run.
#
#   tools/screenshots.sh [--build DIR] [--out DIR] [--langs "EN CN VN"]
#
# Files: OUT/<lang>/<NN>-<screen>.png (default OUT: build/screenshots). A step that fails stops that
# language with the driver's line on stderr and the exit code 1.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
out=""
langs="EN CN VN"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --langs) langs="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "screenshots.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done
game="$build/stylora"
[ -x "$game" ] || { echo "screenshots.sh: no $game; build first (./test or cmake --build build)" >&2; exit 1; }
out="${out:-$build/screenshots}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Runs one script in a fresh install; the script's lines come on stdin.
play() {
  local name="$1"
  shift
  cat >"$work/$name.txt"
  rm -rf "$work/data"
  if ! "$game" --headless --offline --seed 1 --data-dir "$work/data" "$@" --script "$work/$name.txt" >"$work/$name.log" 2>&1; then
    echo "screenshots.sh: $name failed:" >&2
    grep -E "^$work/$name.txt:" "$work/$name.log" >&2 || tail -5 "$work/$name.log" >&2
    return 1
  fi
}

status=0
for lang in $langs; do
  dir="$out/$lang"
  mkdir -p "$dir"
  rm -f "$dir"/*.png
  # A first launch: the boot screen, the menu's hint, the new-match pop-up, the cover, the match
  # with the strip's second dress tapped on, its preview and the submit that asks for make-up first.
  play "first-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
wait 1.2
screenshot $dir/01-boot.png
wait-for Canvas/HomeUI/StartBtn 15
wait 1
screenshot $dir/02-menu-first-launch.png
tap Canvas/HomeUI/StartBtn
wait-for Canvas/NewMatchPopup/Window/StartBtn 12
wait 0.8
screenshot $dir/03-new-match.png
tap Canvas/NewMatchPopup/Window/StartBtn
wait-for Transistion/Cover 5
wait 0.8
screenshot $dir/04-transition-cover.png
wait 6
tap-at 232 1250
wait 1
screenshot $dir/05-match.png
tap Canvas/PreviewButton
wait 1
screenshot $dir/05a-preview.png
tap Canvas/SubmitButton
wait 1
screenshot $dir/05b-no-make-up.png
EOF
  # A match played to its result: the countdown, the grading and the reward panel.
  play "result-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref IS_TUT_DONE int 1
wait-for Canvas/HomeUI/StartBtn 15
start-match 101
wait 1.5
wear 10101
wear 11901
tap Canvas/PreviewButton
wait 1
tap Canvas/SubmitButton
wait 1.2
screenshot $dir/05c-countdown.png
wait-for Canvas/RewardPanel 40
wait 3
screenshot $dir/05d-result.png
EOF
  # A returning player with five wins: the topic unlock, the menu, the shop and the menu's pop-ups.
  play "menu-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref WIN_COUNTED int 5
wait-for Canvas/PopupUnlockNewTopic/Window/OkButton 15
wait 0.6
screenshot $dir/06-unlock-topic.png
tap Canvas/PopupUnlockNewTopic/Window/OkButton
wait 0.8
screenshot $dir/07-menu.png
tap Canvas/HomeUI/BottomBar/ShopButton
wait 0.8
screenshot $dir/08-shop.png
menu-popup not-enough-coin
wait 0.8
screenshot $dir/09-not-enough-coin.png
back
wait 0.6
back
wait 0.6
menu-popup offline
wait 0.8
screenshot $dir/10-offline.png
back
wait 0.6
menu-popup free-coin
wait 0.8
screenshot $dir/11-free-coins.png
tap Canvas/NotEnoughCoinPopup/Box/WatchButton
wait 3
screenshot $dir/12-rewarded-video.png
wait 13
screenshot $dir/13-rewarded-video-earned.png
EOF
  echo "$lang: $(ls "$dir" | wc -l) screenshots in $dir"
done
exit $status
