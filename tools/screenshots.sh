#!/usr/bin/env bash
# Writes a screenshot of every screen and pop-up of the loop in English, Chinese and Vietnamese:
# the boot screen, the main menu (first launch with its hint, then a returning player), the
# new-match pop-up (also with the topic cards, and the change-topic pop-up), the transition cover,
# the guided first match's hints (the dress tab, the item strip, painting the lips, submit), a
# normal match (the not-dressed notice, dressing, the leave pop-up, the no-make-up notice, make-up,
# the preview, the countdown, the grading, the result rewards), the buy and hire pop-up and the
# match's not-enough-coins pop-up, the wait for the competitor and the lost-connection pop-up, the
# topic unlock, the shop, the menu's not-enough-coin, offline and free-coin pop-ups, and a rewarded
# video before and after its reward. Headless, offline, seeded: the same pictures every run.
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
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "screenshots.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done
game="$build/stylora"
[ -x "$game" ] || { echo "screenshots.sh: no $game; build first (./test or cmake --build build)" >&2; exit 1; }
[ -d "$build/resources" ] || { echo "screenshots.sh: no $build/resources; build first" >&2; exit 1; }
out="${out:-$build/screenshots}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# An install that holds only the item pictures the player wears in the lost-connection run: the
# rest would be on the content server, and the run is offline, so the competitor's never come.
mkdir -p "$work/thin"
cp -r "$build/resources" "$work/thin/resources"
find "$work/thin/resources/uploads/item" -type f ! -name '10101*' ! -name '11901*' -delete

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

FREE="Canvas/ItemStrip/Content Item_[0-9]* without Lock without Price"
GUIDE="Canvas/Tutorial/Guide"
status=0
for lang in $langs; do
  dir="$out/$lang"
  mkdir -p "$dir"
  rm -f "$dir"/*.png
  # A first launch: the boot screen, the menu's hint, the new-match pop-up, the cover, then the
  # guided first match hint by hint, as a new player follows them.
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
wait-for $GUIDE/DressTab 20
wait-tappable Canvas/DressUpTab/Scroll/Content/DressSet
wait 0.5
screenshot $dir/05-guide-dress-tab.png
tap Canvas/DressUpTab/Scroll/Content/DressSet
wait-for $GUIDE/ItemChoice 5
wait 1
screenshot $dir/05a-guide-item.png
tap-first $FREE
wait-for $GUIDE/NextTab 5
wait-tappable Canvas/DressUpTab/Scroll/Content/Shoes
tap Canvas/DressUpTab/Scroll/Content/Shoes
wait-for $GUIDE/ItemChoice 5
wait 1
tap-first $FREE
wait-for $GUIDE/MakeUpButton 5
wait-tappable Canvas/MakeUpButton
tap Canvas/MakeUpButton
wait-for $GUIDE/ItemChoice 5
wait 1
tap-first $FREE
wait-for $GUIDE/NextTab 5
wait-tappable Canvas/MakeUpTab/Scroll/Content/Lips
tap Canvas/MakeUpTab/Scroll/Content/Lips
wait-for $GUIDE/ItemChoice 5
wait 1
tap-first $FREE
wait-for $GUIDE/PaintLips 5
wait-for Canvas/MakeupTool/Picture 5
wait 1
screenshot $dir/05b-guide-paint-lips.png
press Canvas/MakeupTool/Picture
move 360 756
move 400 756
move 440 756
move 480 756
release
wait-for $GUIDE/LensTab 5
wait-tappable Canvas/MakeUpTab/Scroll/Content/Lens
tap Canvas/MakeUpTab/Scroll/Content/Lens
wait-for $GUIDE/ItemChoice 5
wait 1
tap-first $FREE
wait-for $GUIDE/PreviewButton 5
wait-tappable Canvas/PreviewButton
tap Canvas/PreviewButton
wait-for $GUIDE/SubmitButton 5
wait-tappable Canvas/SubmitButton
wait 0.5
screenshot $dir/05c-guide-submit.png
EOF
  # A normal match played to its result: submit too early (the not-dressed notice), a dress, the
  # leave pop-up, submit without make-up (its notice), a hair style, the preview, the countdown,
  # the grading and the reward panel.
  play "match-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref IS_TUT_DONE int 1
wait-for Canvas/HomeUI/StartBtn 15
start-match 101
wait 2
tap Canvas/PreviewButton
wait 0.8
tap Canvas/SubmitButton
wait 0.8
screenshot $dir/06-not-dressed.png
tap Canvas/NoticePopup/Box/OkButton
wait 0.6
tap Canvas/BackButton
wait 1.2
tap Canvas/ItemStrip/Content/Item_10101
wait 1
screenshot $dir/06a-dressing.png
tap Canvas/ExitButton
wait 0.8
screenshot $dir/06b-leave-match.png
tap Canvas/ComfirmBackPopup/Box/NoButton
wait 0.6
tap Canvas/PreviewButton
wait 0.8
tap Canvas/SubmitButton
wait 0.8
screenshot $dir/06c-no-make-up.png
tap Canvas/NotHaveMakeupPopup/Box/GoButton
wait 1.5
tap Canvas/ItemStrip/Content/Item_11901
wait 1
screenshot $dir/06d-make-up.png
tap Canvas/PreviewButton
wait 1
screenshot $dir/06e-preview.png
tap Canvas/SubmitButton
wait 1.2
screenshot $dir/06f-countdown.png
wait-for Canvas/ScoreGroup 30
wait 2.5
screenshot $dir/06g-grading.png
wait-tappable Canvas/RewardPanel/Pieces/RewardButtonGroup/RewardSoftButton 40
wait 0.5
screenshot $dir/06h-result.png
EOF
  # Buying in the match with too few coins: the buy and hire pop-up, then the not-enough-coins one.
  play "buy-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref IS_TUT_DONE int 1
set-pref SOFT_CURRENCY int 10
wait-for Canvas/HomeUI/StartBtn 15
start-match 101
wait 2
tap Canvas/ItemStrip/Content/Item_10103
wait 0.8
screenshot $dir/07-buy-or-hire.png
tap Canvas/PopupBuyAds/Box/BuyButton
wait 0.8
screenshot $dir/07a-match-not-enough-coins.png
EOF
  # The competitor's pictures do not come: the wait, then the lost-connection pop-up.
  # (No forced win: that would dress her in the player's own items, which are here.)
  play "lost-$lang" --resources "$work/thin/resources" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref IS_TUT_DONE int 1
set-pref CURRENT_WIN_PROBABILITY int 0
set-pref isPlayFirstTime int 0
wait-for Canvas/HomeUI/StartBtn 15
start-match 101
wait 1.5
wear 10101
wear 11901
tap Canvas/PreviewButton
wait 1
tap Canvas/SubmitButton
wait-for Canvas/CompetitorLoading 10
wait 2
screenshot $dir/08-waiting-for-competitor.png
wait-for Canvas/PopupLostConnection 15
wait 1
screenshot $dir/08a-lost-connection.png
EOF
  # The new-match pop-up with the topic cards (the setting that turns them on), and the pop-up
  # that offers another open topic for a video.
  play "topics-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref WIN_COUNTED int 5
set-setting use_old_find_competitor false
wait-for Canvas/PopupUnlockNewTopic/Window/OkButton 15
tap Canvas/PopupUnlockNewTopic/Window/OkButton
wait 0.8
tap Canvas/HomeUI/StartBtn
wait-for Canvas/NewMatchPopup/Window/StartBtn 12
wait-tappable Canvas/NewMatchPopup/Window/TopicHolder/Card2/ChangeButton 10
wait 0.5
screenshot $dir/03a-new-match-topics.png
tap Canvas/NewMatchPopup/Window/TopicHolder/Card2/ChangeButton
wait 0.8
screenshot $dir/03b-change-topic.png
EOF
  # A returning player with five wins: the topic unlock, the menu, the shop and the menu's pop-ups.
  play "menu-$lang" <<EOF || status=1
set-pref LANGUAGE string $lang
set-pref FIRST_TIME_PLAYGAME int 1
set-pref WIN_COUNTED int 5
wait-for Canvas/PopupUnlockNewTopic/Window/OkButton 15
wait 0.6
screenshot $dir/09-unlock-topic.png
tap Canvas/PopupUnlockNewTopic/Window/OkButton
wait 0.8
screenshot $dir/10-menu.png
tap Canvas/HomeUI/BottomBar/ShopButton
wait 0.8
screenshot $dir/11-shop.png
menu-popup not-enough-coin
wait 0.8
screenshot $dir/12-not-enough-coin.png
back
wait 0.6
back
wait 0.6
menu-popup offline
wait 0.8
screenshot $dir/13-offline.png
back
wait 0.6
menu-popup free-coin
wait 0.8
screenshot $dir/14-free-coins.png
tap Canvas/NotEnoughCoinPopup/Box/WatchButton
wait 3
screenshot $dir/15-rewarded-video.png
wait 13
screenshot $dir/16-rewarded-video-earned.png
EOF
  echo "$lang: $(ls "$dir" | wc -l) screenshots in $dir"
done
exit $status
