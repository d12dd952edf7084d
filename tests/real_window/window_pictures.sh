#!/usr/bin/env bash
# Takes the real Qt window's pictures for docs/ on a real X server (Xvfb with openbox), framed
# as a user sees it, on the sample log with its traces read:
#   docs/window-on-open.png      as it opens on a 1024 x 768 screen (the focus mark shown)
#   docs/window-200-1024x600.png on a 1024 x 600 screen at Qt's scale factor 2
#   docs/window-200-800x600.png  on an 800 x 600 screen at Qt's scale factor 2 (the rows
#                                scroll sideways)
#   docs/window-folder-offer.png Convert's message for a log on a card that may not be written
# Usage: tests/real_window/window_pictures.sh [BUILD_DIR] (default build), from the
# repository root.
set -uo pipefail
build=${1:-build}
program=$build/quorvel
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-pictures-XXXXXX")
server=
manager=
. "$(dirname "$0")/x_session.sh"
read_window_title "$program"
trap '[ -n "$manager" ] && kill "$manager"; [ -n "$server" ] && kill "$server"; pkill -P $$; rm -rf "$work"' EXIT

# One picture: the window on a screen of $1 (WIDTHxHEIGHT), the program's environment $2,
# saved framed to $3.
picture() {
  start_x_session "$1"
  cp examples/track_day.csv "$work/track_day.csv"
  # A copy of its own, so its settings (beside it) start from the defaults and go with $work.
  cp "$program" "$work/quorvel"
  rm -f "$work/quorvel.ini"
  env $2 "$work/quorvel" "$work/track_day.csv" >/dev/null 2>&1 &
  local shown
  shown=$(wait_for_window "$title_pattern") || { echo "no window"; exit 1; }
  for _ in $(seq 100); do  # framed by the window manager
    xprop -id "$shown" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
    sleep 0.05
  done
  sleep 2  # placed, and the traces read and painted
  read -r fl fr ft fb < <(xprop -id "$shown" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y w h < <(xwininfo -id "$shown" | awk -F: '/Absolute upper-left X/ { x = $2 }
    /Absolute upper-left Y/ { y = $2 } /Width/ { w = $2 } /Height/ { h = $2 }
    END { print x + 0, y + 0, w + 0, h + 0 }')
  import -window root -crop "$((w + fl + fr))x$((h + ft + fb))+$((x - fl))+$((y - ft))" +repage "$3"
  echo "$3: client $w x $h"
  xdotool key alt+F4
  wait %2 2>/dev/null
  kill "$manager" "$server" 2>/dev/null
  wait 2>/dev/null
  manager= server=
}

picture 1024x768 "QT_SCALE_FACTOR=1" docs/window-on-open.png
picture 1024x600 "QT_SCALE_FACTOR=2" docs/window-200-1024x600.png
picture 800x600 "QT_SCALE_FACTOR=2" docs/window-200-800x600.png

# The message for a log on a card that may not be written (a read-only mount in a mount
# namespace of its own, as the suite makes it), over the window, with its "Choose a folder..."
# button: the framed window and the message together, from the screen.
start_x_session 1024x768
mkdir -p "$work/card"
cp examples/track_day.csv "$work/card/"
cp "$program" "$work/quorvel"
rm -f "$work/quorvel.ini"
unshare -rm bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2" "$1/track_day.csv"' \
  _ "$work/card" "$work/quorvel" >/dev/null 2>&1 &
shown=$(wait_for_window "$title_pattern") || { echo "no window"; exit 1; }
xdotool windowactivate --sync "$shown" >/dev/null 2>&1
sleep 2  # the traces read and painted
xdotool key --clearmodifiers alt+c
message=$(wait_for_window '^Quorvel$') || { echo "no message"; exit 1; }
sleep 1  # placed and painted
# The smallest rectangle around both frames.
frame() {
  local x y w h fl fr ft fb
  read -r fl fr ft fb < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y w h < <(xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 }
    /Absolute upper-left Y/ { y = $2 } /Width/ { w = $2 } /Height/ { h = $2 }
    END { print x + 0, y + 0, w + 0, h + 0 }')
  echo $((x - fl)) $((y - ft)) $((x + w + fr)) $((y + h + fb))
}
read -r l1 t1 r1 b1 < <(frame "$shown")
read -r l2 t2 r2 b2 < <(frame "$message")
left=$((l1 < l2 ? l1 : l2)) top=$((t1 < t2 ? t1 : t2))
right=$((r1 > r2 ? r1 : r2)) bottom=$((b1 > b2 ? b1 : b2))
import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
  docs/window-folder-offer.png
echo "docs/window-folder-offer.png: $((right - left)) x $((bottom - top))"
xdotool key Escape
sleep 0.5
xdotool key alt+F4
