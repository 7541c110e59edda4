#!/usr/bin/env bash
# Plays the game by hand in a real (virtual) window: an X server of its own (Xvfb), the content
# server on a fixed port (so it can be stopped and started again mid-match), the game in a window,
# and mouse, key and resize commands in design pixels (750 x 1334, as dump-tree gives node rects),
# mapped through the window's letterbox. Run by hand; needs xvfb, xdotool, x11-apps and netpbm
# (Debian: apt-get install xvfb xdotool x11-apps netpbm).
#
#   tools/xplay.sh start [GAME FLAGS...]   # e.g. --data-dir /tmp/fresh, or --offline
#   tools/xplay.sh click X Y               # a left click at a design point
#   tools/xplay.sh drag X1 Y1 X2 Y2 [N]    # press, N moves, release (painting, strips)
#   tools/xplay.sh wheel X Y NOTCHES       # the wheel over a point (negative: down)
#   tools/xplay.sh key NAME                # e.g. Escape
#   tools/xplay.sh resize W H              # the window's new size in screen pixels
#   tools/xplay.sh shot FILE.png           # the whole screen
#   tools/xplay.sh server stop|start       # the content server, same port
#   tools/xplay.sh stop                    # game, server and X server
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
state="${XPLAY_STATE:-/tmp/stylora-xplay}"
display="${XPLAY_DISPLAY:-:99}"
port="${XPLAY_PORT:-18790}"
export DISPLAY="$display"

need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "xplay: $tool is missing (apt-get install xvfb xdotool x11-apps netpbm)" >&2
      exit 1
    fi
  done
}
need Xvfb xdotool xwd xwdtopnm pnmtopng

pid_of() { cat "$state/$1.pid" 2>/dev/null || true; }
alive() { local p; p="$(pid_of "$1")"; [ -n "$p" ] && kill -0 "$p" 2>/dev/null; }

window() {
  local w
  w="$(xdotool search --name '^Stylora$' 2>/dev/null | head -n 1 || true)"
  [ -n "$w" ] || { echo "xplay: no game window" >&2; exit 1; }
  echo "$w"
}

# Design pixels -> screen pixels through the letterbox the game draws.
to_screen() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$(window)")"
  awk -v dx="$1" -v dy="$2" -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    s = w / 750; if (h / 1334 < s) s = h / 1334
    printf "%d %d\n", x + (w - 750 * s) / 2 + dx * s, y + (h - 1334 * s) / 2 + dy * s }'
}

start_server() {
  alive server && return 0
  "$top/build/stylora-server" --root "$top/build/server-root" --port "$port" >>"$state/server.log" 2>&1 &
  echo $! >"$state/server.pid"
  sleep 0.3
}

case "${1:-}" in
  start)
    shift
    mkdir -p "$state"
    if ! alive xvfb; then
      # -noreset: the pointer stays where it was when the game quits and starts again.
      Xvfb "$display" -screen 0 1280x1400x24 -noreset >"$state/xvfb.log" 2>&1 &
      echo $! >"$state/xvfb.pid"
      sleep 1
    fi
    start_server
    server=(--server "http://127.0.0.1:$port/")
    for a in "$@"; do [ "$a" = "--offline" ] && server=(); done
    "$top/build/stylora" "${server[@]}" "$@" >"$state/game.log" 2>&1 &
    echo $! >"$state/game.pid"
    echo "game $(pid_of game), content server on port $port, log $state/game.log"
    ;;
  click)
    read -r sx sy < <(to_screen "$2" "$3")
    xdotool mousemove "$sx" "$sy" sleep 0.08 click 1
    ;;
  drag)
    n="${6:-12}"
    read -r ax ay < <(to_screen "$2" "$3")
    read -r bx by < <(to_screen "$4" "$5")
    xdotool mousemove "$ax" "$ay" sleep 0.05 mousedown 1
    for i in $(seq 1 "$n"); do
      xdotool mousemove $((ax + (bx - ax) * i / n)) $((ay + (by - ay) * i / n)) sleep 0.03
    done
    xdotool sleep 0.05 mouseup 1
    ;;
  wheel)
    read -r sx sy < <(to_screen "$2" "$3")
    button=5
    notches="$4"
    if [ "$notches" -gt 0 ]; then button=4; else notches=$((-notches)); fi
    xdotool mousemove "$sx" "$sy" sleep 0.05 click --repeat "$notches" --delay 60 "$button"
    ;;
  key) xdotool key "$2" ;;
  resize) xdotool windowsize "$(window)" "$2" "$3" ;;
  shot) xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$2" ;;
  server)
    if [ "${2:-}" = stop ]; then
      alive server && kill "$(pid_of server)"
      rm -f "$state/server.pid"
    else
      start_server
    fi
    ;;
  stop)
    for p in game server xvfb; do alive "$p" && kill "$(pid_of "$p")"; rm -f "$state/$p.pid"; done
    ;;
  *)
    sed -n '2,16p' "$0"
    exit 64
    ;;
esac
