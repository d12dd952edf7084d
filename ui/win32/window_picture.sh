#!/usr/bin/env bash
# Takes docs/window-windows.png: the real quorvel.exe under Wine on an Xvfb display, for the
# nine-channel sample log, with the frame Wine draws itself (as Windows does); with a DPI of
# 144, docs/window-windows-150.png (Windows' 150 % display scaling). The focus is where the
# window puts it, on the first check box; with "swatch", Tab has brought it to the first
# swatch (docs/window-windows-swatch.png, docs/window-windows-150-swatch.png). With a screen
# size (1024x600), the window on that screen, whole
# (docs/window-windows-200-1024x600.png at 192 DPI: a small laptop at 200 %). With contrast,
# in the system colours of a high-contrast black theme (docs/window-windows-contrast.png). With
# converting instead of swatch, a moment after Alt+C on a log of 5,400,000 rows (each row of
# the sample 600 times, so that its traces look the same): docs/window-windows-converting.png,
# the controls disabled and the status bar saying what is converted. With folder, Convert's
# message for the log on a card that may not be written, over the window
# (docs/window-windows-folder.png).
# Usage: ui/win32/window_picture.sh [BUILD_DIR [DPI [swatch|converting|folder|- [SCREEN|-
# [contrast]]]]]
# (default build-windows 96 - 1024x768), from the repository root.
set -euo pipefail
build=${1:-build-windows}
dpi=${2:-96}
focus=${3:-}
[ "$focus" != - ] || focus=
screen=${4:-}
[ "$screen" != - ] || screen=
contrast=${5:-}
picture=docs/window-windows
[ "$dpi" = 96 ] || picture=$picture-$((dpi * 100 / 96))
[ -z "$focus" ] || picture=$picture-$focus
[ -z "$screen" ] || picture=$picture-$screen
[ -z "$contrast" ] || picture=$picture-contrast
picture=$picture.png
# The window's title, from the build's one version.
title="Quorvel V$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; kill $server 2>/dev/null; rm -rf "$work"' EXIT
exec 3< <(exec Xvfb -displayfd 1 -screen 0 "${screen:-1024x768}x24" -nolisten tcp 2>/dev/null)
server=$!
read -r -t 20 number <&3
export DISPLAY=:$number
wineboot --init >/dev/null 2>&1
# The Wine fonts (fonts-wine: Tahoma for the dialog font, Marlett for the frame's buttons) are
# not found by this Wine by themselves: the prefix's font folder takes them.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
if [ -n "$contrast" ]; then
  # Windows' High Contrast Black: white text and frames on black, the highlight in cyan.
  while read -r element rgb; do
    wine reg add 'HKCU\Control Panel\Colors' /v "$element" /d "$rgb" /f >/dev/null 2>&1
  done <<'COLOURS'
Window 0 0 0
WindowText 255 255 255
WindowFrame 255 255 255
ButtonFace 0 0 0
ButtonText 255 255 255
ButtonShadow 128 128 128
ButtonHilight 255 255 255
ButtonLight 255 255 255
ButtonDkShadow 255 255 255
GrayText 63 242 63
Hilight 26 235 255
HilightText 0 0 0
ActiveCaption 0 0 0
InactiveCaption 0 0 0
TitleText 255 255 255
InactiveTitleText 255 255 255
ActiveBorder 255 255 255
Menu 0 0 0
MenuText 255 255 255
InfoWindow 0 0 0
InfoText 255 255 255
Background 0 0 0
COLOURS
  # Windows turns visual styles off in a contrast theme: the controls take the system colours.
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive \
    /d 0 /f >/dev/null 2>&1
fi
wineserver -w
log=track_day.csv
cp examples/track_day.csv "$work/$log"
if [ "$focus" = converting ]; then
  log=track_day_600.csv
  {
    head -n 2 examples/track_day.csv
    sed '1,2d;$d' examples/track_day.csv | awk '{ for (i = 0; i < 600; i++) print }'
    tail -n 1 examples/track_day.csv
  } >"$work/$log"
fi
if [ "$focus" = folder ]; then
  # The log on a card that may not be written: a read-only bind mount in a mount namespace of
  # its own, as the real-window suite makes it; Wine starts its server inside it.
  mkdir "$work/card"
  mv "$work/$log" "$work/card/"
  unshare -rm bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift &&
    exec wine "$@"' _ "$work/card" "$build/quorvel.exe" "Z:${work//\//\\}\\card\\$log" >/dev/null 2>&1 &
else
  wine "$build/quorvel.exe" "Z:${work//\//\\}\\$log" >/dev/null 2>&1 &
fi
geometry=
for _ in $(seq 120); do
  geometry=$(xwininfo -root -tree | awk -v title="\"$title\"" 'index($0, title) { print $(NF - 1) }')
  [ -n "$geometry" ] && break
  sleep 0.3
done
sleep 2  # painted, and placed: the window is created at the screen's corner, then centred
if [ "$focus" = swatch ]; then
  xdotool key Tab Tab Tab  # check box 1 -> name 1 -> unit 1 -> swatch 1
  sleep 1
elif [ "$focus" = folder ]; then
  xdotool key alt+c
  for _ in $(seq 60); do  # the message, over the window
    [ "$(xwininfo -root -tree | grep -c '"Quorvel"')" -gt 0 ] && break
    sleep 0.5
  done
  sleep 1
elif [ "$focus" = converting ]; then
  sleep 15  # the traces read
  xdotool key alt+c
  sleep 0.3
fi
geometry=$(xwininfo -root -tree | awk -v title="\"$title\"" 'index($0, title) { print $(NF - 1) }' | tail -n 1)
if [ "$focus" = folder ]; then
  # The window and its message together: the smallest rectangle around both.
  geometry=$( (echo "$geometry"
    xwininfo -root -tree | awk 'index($0, "\"Quorvel\"") { print $(NF - 1) }' | tail -n 1) |
    awk -F'[x+]' 'NR == 1 || $3 < l { l = $3 } NR == 1 || $4 < t { t = $4 }
      NR == 1 || $3 + $1 > r { r = $3 + $1 } NR == 1 || $4 + $2 > b { b = $4 + $2 }
      END { printf "%dx%d+%d+%d\n", r - l, b - t, l, t }')
fi
import -window root -crop "$geometry" +repage "$picture"
echo "$picture: $geometry"
