#!/usr/bin/env bash
# The real quorvel window on a real X server: Xvfb with the openbox window manager, driven by
# real input events (xdotool), checked by what a user would see and what the files then hold.
# The offscreen tests cannot see frames, real clicks or focus; this suite does.
#
# Usage: real_window_test.sh QUORVEL_BINARY
set -uo pipefail

program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-real-window-XXXXXX")
server=
manager=
. "$(dirname "$0")/x_session.sh"
read_window_title "$program"

cleanup() {
  pkill -P $$ -f "$work/quorvel" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

expect_eq() {  # what, expected, actual
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}
expect_contains() {  # what, file, text
  if grep -qF -- "$3" "$2" 2>/dev/null; then pass "$1"; else fail "$1: '$3' not in $2"; fi
}

start_x_session 1280x1024

# The program is copied into a folder of its own, so its settings file lies there.
cp "$program" "$work/quorvel"
settings=$work/quorvel.ini

# Writes a log with a header of three channels and the given number of data rows.
make_log() {  # path rows
  {
    printf '"Time","AFR","RPM","MAP"\r\n'
    awk -v rows="$2" 'BEGIN { for (i = 0; i < rows; i++)
      printf "12:%02d:%02d.%03d,0.98,3500,101\r\n", int(i / 60000) % 60, int(i / 1000) % 60, i % 1000 }'
    printf 'end\r\n'
  } >"$1"
}

# Starts the program on a log; sets window (its X id) once the window is up and framed.
start() {  # log...
  rm -f "$work/window"
  "$work/quorvel" "$@" >"$work/program.log" 2>&1 &
  running=$!
  window=
  framed=
  # Up to 30 s: a sanitizer build under load starts slowly.
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "$title_pattern" 2>/dev/null | head -n 1)
    if [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
      framed=1
      break
    fi
    sleep 0.05
  done
  [ -n "$window" ] || { fail "the window did not appear for $1"; cat "$work/program.log"; return 1; }
  if [ -z "$framed" ]; then
    fail "the window manager did not frame the window for $1"
    xprop -root _NET_SUPPORTING_WM_CHECK; kill -0 "$manager" && echo "openbox runs"
    cat "$work/openbox.log"
    return 1
  fi
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  # Active, or a message over it (a settings file that will not be saved, say) is.
  window_or_message_active() {
    is_active "$window" || [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = Quorvel ]
  }
  wait_until 600 window_or_message_active || fail "the window did not become active for $1"
  # The client area's top-left corner on the screen.
  read -r left top < <(xwininfo -id "$window" |
    awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 } END { print x + 0, y + 0 }')
}

# Waits up to 30 s for a message box (titled "Quorvel"); sets message to its X id, or empty.
wait_for_message() {
  message=$(wait_for_window '^Quorvel$')
  [ -n "$message" ]
}

# Waits for the program to end; sets status.
finish() {
  for _ in $(seq 300); do
    kill -0 "$running" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$running" 2>/dev/null; then
    fail "the program did not end"
    kill "$running"
  fi
  wait "$running"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "the program ended with $status; its output:"
    tail -n 40 "$work/program.log"
  fi
}

# Closes the window as a user does with the keyboard (Alt+F4 through the window manager); under
# load a key can reach the window before it has the focus, so it is pressed again while the
# program still runs.
close_window() {
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 60); do
      kill -0 "$running" 2>/dev/null || return 0
      sleep 0.05
    done
  done
}

click() {  # x y, in the client area
  xdotool mousemove --sync $((left + $1)) $((top + $2)) click 1
}

pixel() {  # x y, in the client area: the colour as #RRGGBB
  import -window root -crop "1x1+$((left + $1))+$((top + $2))" -depth 8 txt:- 2>/dev/null |
    awk 'NR == 2 { print $3 }'
}

# A checksum of the pixels of a part of the client area as it is on the screen.
region() {  # x y width height
  import -window root -crop "$3x$4+$((left + $1))+$((top + $2))" -depth 8 rgb:- 2>/dev/null | md5sum
}

make_log "$work/three.csv" 10

# 1. The window: framed by the window manager, centred by its outer size, without minimise or
#    maximise, the defaults' swatch colours on screen.
start "$work/three.csv" || exit 1
read -r fl fr ft fb < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r width height < <(xwininfo -root | awk -F: '/Width/ { w = $2 } /Height/ { h = $2 } END { print w + 0, h + 0 }')
outer_w=$((500 + fl + fr))
outer_h=$((370 + ft + fb))
expect_eq "client size" "500x370" "$(xwininfo -id "$window" | awk -F: '/Width/ { w = $2 } /Height/ { h = $2 } END { print w + 0 "x" h + 0 }')"
[ "$ft" -gt 0 ] && pass "the window manager framed the window" || fail "no frame: $fl $fr $ft $fb"
expect_eq "centred by the outer size (left)" $(((width - outer_w) / 2)) $((left - fl))
expect_eq "centred by the outer size (top)" $(((height - outer_h) / 2)) $((top - ft))
# The keyboard focus is seen from the first picture: the first check box looks on open as it
# looks when Tab and Shift+Tab have brought the focus back to it.
on_open=$(region 21 36 28 28)
region_is() { [ "$(region 21 36 28 28)" = "$1" ]; }
region_is_not() { [ "$(region 21 36 28 28)" != "$1" ]; }
xdotool key --clearmodifiers Tab
wait_until 600 region_is_not "$on_open" || fail "Tab did not move the focus off the first check box"
xdotool key --clearmodifiers shift+Tab
wait_until 600 region_is "$on_open"
expect_eq "the focus mark is seen on open" "$(region 21 36 28 28)" "$on_open"
# What the window manager itself allows (not only what the program's hints ask for). Openbox
# keeps minimising for every window that may appear in a task bar, whatever its hints: only a
# utility window (a palette, which leaves the task bar) loses it there.
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in
  *MAXIMIZE*|*RESIZE*) fail "the window manager allows maximising or resizing: $actions" ;;
  *_NET_WM_ACTION_CLOSE*) pass "the window manager allows closing, and neither maximising nor resizing" ;;
  *) fail "no allowed actions read: $actions" ;;
esac
# The program's own icon (not Qt's), given to the window manager.
xprop -id "$window" -len 8 _NET_WM_ICON 2>/dev/null | grep -q 'Icon (' &&
  pass "the window has the program's icon" || fail "no icon on the window"
case "$(xprop -id "$window" _NET_WM_WINDOW_TYPE)" in
  *"= _NET_WM_WINDOW_TYPE_DIALOG"*) pass "a dialog to the window manager" ;;
  *) fail "not a dialog: $(xprop -id "$window" _NET_WM_WINDOW_TYPE)" ;;
esac
# The Motif hints name the functions the frame may offer: no minimise (8), no maximise (16).
functions=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //' | cut -d, -f2)
[ $((functions & 24)) -eq 0 ] && pass "no minimise or maximise function" || fail "functions $functions"
expect_eq "swatch 1 shows the default colour" "#DB00DC" "$(pixel 315 50)"
expect_eq "swatch 2 shows black" "#000000" "$(pixel 315 80)"
expect_eq "swatch 3 shows blue" "#0000FF" "$(pixel 315 110)"
import -window root -crop "$((outer_w))x$((outer_h))+$((left - fl))+$((top - ft))" "$work/window.png" 2>/dev/null

# 2. A click anywhere in a check box's 20 x 20 box toggles it (here its lower right corner,
#    beside the tick mark); closing with the keyboard saves it.
click $((25 + 18)) $((70 + 18))
close_window
finish
expect_eq "a plain close ends with 0" 0 "$status"
expect_contains "the click in the box's corner unticked channel 2" "$settings" $'[Channel2]\r\nEnabled = 0'
[ -e "$work/three.dif" ] && fail "a plain close wrote an export" || pass "a plain close writes no export"

# 3. Enter on the focused Convert button converts; the focus moves by Tab in creation order.
rm -f "$settings"
start "$work/three.csv" || exit 1
click 100 50  # the focus to name field 111
for _ in $(seq 11); do xdotool key Tab; done  # 121 131 102 112 122 132 103 113 123 133 -> 140
xdotool key Return
finish
expect_eq "Convert ends with 0" 0 "$status"
[ -s "$work/three.dif" ] && pass "Enter on Convert wrote the export" || fail "no export after Enter on Convert"

# 3b. A colour by keyboard only: Tab reaches the swatch after the row's unit, Space opens the
#     chooser (titled with whose colour it is: "Channel 1 colour"), Escape closes it, and the
#     focus is back on the swatch (Space opens it again).
start "$work/three.csv" || exit 1
click 100 50  # the focus to name field 111
xdotool key Tab Tab  # 121 -> 131, the first swatch
chooser_opens() {
  xdotool key "$1"
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Channel 1 colour$' >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
# Closed, and the window active again (under load the window manager takes a moment), so
# that the next key reaches the window.
chooser_closes() {
  xdotool key Escape
  for _ in $(seq 100); do
    if ! xdotool search --onlyvisible --name '^Channel 1 colour$' >/dev/null 2>&1; then
      for _ in $(seq 100); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && return 0
        sleep 0.05
      done
      return 1
    fi
    sleep 0.05
  done
  return 1
}
if chooser_opens space && chooser_closes; then
  pass "Tab reaches a swatch and Space opens the colour chooser"
  chooser_opens Return && chooser_closes && pass "the focus is back on the swatch: Enter opens it again" ||
    fail "the focus did not come back to the swatch"
else
  fail "Space on the swatch reached by Tab opened no colour chooser"
fi
close_window
finish
expect_eq "the keyboard-only close ends with 0" 0 "$status"

# 4. Clicks made while a long export runs are not handled: channel 3 unticked before Convert
#    stays unticked (no Reset), channel 1 stays in the export and in the settings.
make_log "$work/long.csv" 2500000
rm -f "$settings" "$work/long.dif"
start "$work/long.csv" || exit 1
click 35 110  # untick channel 3
xdotool mousemove --sync $((left + 140)) $((top + 155)) click 1 \
  mousemove $((left + 35)) $((top + 50)) click 1 \
  mousemove $((left + 255)) $((top + 155)) click 1 \
  mousemove $((left + 140)) $((top + 155)) click 1
finish
expect_eq "Convert during the clicks ends with 0" 0 "$status"
expect_contains "channel 1 stayed in use" "$settings" $'[Channel1]\r\nEnabled = 1'
expect_contains "no queued Reset ticked channel 3 again" "$settings" $'[Channel3]\r\nEnabled = 0'
head -c 200 "$work/long.dif" | grep -qF $'TUPLES\r\n0,3\r\n' && pass "the export has the columns of the moment of Convert" ||
  fail "the export's columns changed: $(head -c 120 "$work/long.dif" | tr '\r\n' '  ')"

# 4b. Closing the window while a long export runs (Alt+F4 through the window manager) stops
#     it within a moment: the window answered meanwhile, the earlier export stays, no temporary
#     is left, and the settings are saved as on any close.
cat "$work/long.csv" "$work/long.csv" "$work/long.csv" "$work/long.csv" >"$work/huge.csv"  # 10,000,000 rows
printf 'earlier export' >"$work/huge.dif"
rm -f "$settings"
start "$work/huge.csv" || exit 1
click 140 155  # Convert
# The close comes once the export is being written: the program holds a file beside the log
# other than the log and the settings file (its export, named or not).
writes_export() {
  ls -l "/proc/$running/fd" 2>/dev/null | grep -v -e 'huge\.csv$' -e 'quorvel\.ini$' |
    grep -qE -- "-> $work/[^/]+\$"
}
wait_until 600 writes_export || fail "Convert did not start writing the export"
close_window
finish
expect_eq "a close during Convert ends with 1 (not every export was written)" 1 "$status"
expect_eq "the export being written when closed keeps its earlier content" "earlier export" \
  "$(head -c 20 "$work/huge.dif")"
leftovers=$(find "$work" -maxdepth 1 -name '.quorvel-*')
[ -z "$leftovers" ] && pass "no temporary after a close during Convert" || fail "temporaries: $leftovers"
[ -s "$settings" ] && pass "the settings were saved on that close" || fail "no settings after that close"
rm -f "$work/huge.csv" "$work/huge.dif"

# 4c. The window destroyed by another client (xdotool windowclose, a session manager): the
#     program ends as on a close, the settings saved, instead of running on with nothing shown.
rm -f "$settings"
if start "$work/three.csv"; then
  xdotool windowclose "$window" >/dev/null 2>&1
  finish
  expect_eq "a window destroyed from outside ends the program with 0" 0 "$status"
  [ -s "$settings" ] && pass "the settings were saved when the window was destroyed" ||
    fail "no settings after the window was destroyed"
fi

# 4d. Esc closes the window as its close button does: the program ends with 0, the settings
#     saved.
rm -f "$settings"
if start "$work/three.csv"; then
  xdotool key --clearmodifiers Escape
  finish
  expect_eq "Esc ends the program with 0" 0 "$status"
  [ -s "$settings" ] && pass "the settings were saved on Esc" || fail "no settings after Esc"
fi

# 5. Qt keeps no dialog state of its own: nothing beyond the export and the settings file.
found=$(find "$HOME" -name 'QtProject.conf' 2>/dev/null)
[ -z "$found" ] && pass "no QtProject.conf" || fail "Qt wrote $found"

# 6. Several logs named together (as a file manager's "Open with" passes them): one click on
#    "Convert" writes an export beside each.
for name in a b c; do make_log "$work/$name.csv" $((100 * ${#name} + 50)); rm -f "$work/$name.dif"; done
start "$work/a.csv" "$work/b.csv" "$work/c.csv" || exit 1
click 140 155
finish
expect_eq "Convert of three logs ends with 0" 0 "$status"
for name in a b c; do
  head -c 100 "$work/$name.dif" 2>/dev/null | grep -qF 'VECTORS' && pass "$name.dif written" || fail "no $name.dif"
done

# 6b. Several logs chosen in the file dialog by keyboard alone (Shift+Tab from the name field to
#     the list, Home, Shift+End, Return), then Alt+C: an export beside each.
mkdir -p "$work/chosen"
for n in 1 2 3; do make_log "$work/chosen/run $n.csv" 5; done
(cd "$work/chosen" && exec "$work/quorvel") >"$work/program.log" 2>&1 &
running=$!
dialog=$(wait_for_window '^Choose a ZT-2 CSV file$')
if [ -n "$dialog" ]; then
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  sleep 1  # the folder is listed in the background
  xdotool key --clearmodifiers shift+Tab Home shift+End Return
  window=$(wait_for_window "$title_pattern" 200)
  if [ -n "$window" ]; then
    timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1
    wait_until 600 is_active "$window"
    xdotool key --clearmodifiers alt+c
    finish
    expect_eq "Convert of three logs chosen by keyboard ends with 0" 0 "$status"
    written=$(find "$work/chosen" -name 'run ?.dif' | wc -l)
    expect_eq "an export beside each log chosen by keyboard" 3 "$written"
  else
    fail "the keyboard's choice of three logs did not open the window"
    kill "$running" 2>/dev/null
  fi
else
  fail "the file dialog did not appear"
  kill "$running" 2>/dev/null
fi

# 7. What a screen reader gets (AT-SPI): the window a dialog with its title and the log it
#    shows, every control
#    named, a swatch's colour in words, a trace an image described in words, the status bar's
#    fields.
if [ -x /usr/libexec/at-spi-bus-launcher ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  dbus-run-session -- bash "$(dirname "$0")/accessibility_session.sh" "$work/quorvel" \
    accessible_tree.py -- "$work/three.csv" >"$work/accessible.txt" 2>/dev/null
  # Role names as AT-SPI gives them; newer releases say "button" for "push button", and Qt 6.8
  # presents the top level through its window ("filler") where Qt 6.4 gives the dialog.
  for line in "(dialog|filler): '$window_title' \\(three.csv, [0-9]+ channels?\\)" \
      "check box: 'Channel 1 in use'" "text: 'Channel 3 name'" \
      "text: 'Channel 2 unit'" "(push button|button): 'Channel 1 colour' \\(magenta, red 219, green 0, blue 220\\)" \
      "(push button|button): 'Convert'" "(push button|button): 'Reset'" "label: 'three.csv'" \
      "image: 'Channel 1 trace' \\(constant 0.98, 10 values\\)" \
      "check box: 'Channel 1 in use' \\(constant 0.98, 10 values\\)" \
      "progress bar: 'Export progress'"; do
    grep -qE "^ *$line" "$work/accessible.txt" && pass "a screen reader hears $line" ||
      fail "a screen reader does not hear $line"
  done
  # As the window opens, a screen reader is told of the window's activation and then of the
  # focused control, as Orca speaks it: "Channel 1 in use, check box, checked".
  dbus-run-session -- bash "$(dirname "$0")/accessibility_session.sh" "$work/quorvel" \
    accessible_focus.py -- "$work/three.csv" >"$work/focus.txt" 2>/dev/null
  if awk -v activated="activated: $window_title" '$0 == activated { active = 1 }
      active && /^focused: check box .Channel 1 in use. checked$/ { found = 1 } END { exit !found }' \
      "$work/focus.txt"; then
    pass "after the window's activation a screen reader is told: $(grep -m1 '^focused' "$work/focus.txt")"
  else
    fail "no focus event for the first check box after the activation: $(tr '\n' '|' <"$work/focus.txt")"
  fi
  unnamed=$(grep -E "(check box|text|image|push button|button|progress bar|label): ''" "$work/accessible.txt")
  [ -z "$unnamed" ] && pass "no control without a name" || fail "controls without a name: $unnamed"
  named=$(grep -cE "(check box|text|push button|button): 'Channel" "$work/accessible.txt")
  expect_eq "a name for each of the 3 rows' 4 controls" 12 "$named"
  # The swatch is a button a screen reader can press.
  grep -E "(push button|button): 'Channel 2 colour'.*\[actions: [^]]*[Pp]ress" "$work/accessible.txt" >/dev/null &&
    pass "a screen reader can press a swatch" || fail "a swatch offers a screen reader no press"
  # The progress bar lies inside the window: its extents within the top level's.
  read -r wx wy ww wh < <(grep -m1 -E "^ *(dialog|filler): '$window_title'" "$work/accessible.txt" |
    sed -E 's/.*@ ([-0-9]+),([-0-9]+) ([0-9]+)x([0-9]+)$/\1 \2 \3 \4/')
  read -r px py pw ph < <(grep -m1 -E "^ *progress bar: 'Export progress'" "$work/accessible.txt" |
    sed -E 's/.*@ ([-0-9]+),([-0-9]+) ([0-9]+)x([0-9]+)$/\1 \2 \3 \4/')
  if [ -n "${pw:-}" ] && [ -n "${ww:-}" ] && [ "$px" -ge "$wx" ] && [ $((px + pw)) -le $((wx + ww)) ] &&
     [ "$py" -ge "$wy" ] && [ $((py + ph)) -le $((wy + wh)) ]; then
    pass "the progress bar lies inside the window (${px},${py} ${pw}x${ph} in ${wx},${wy} ${ww}x${wh})"
  else
    fail "the progress bar (${px:-?},${py:-?} ${pw:-?}x${ph:-?}) is not inside the window (${wx:-?},${wy:-?} ${ww:-?}x${wh:-?})"
  fi
  # While a long log converts, a screen reader reading the bar is answered at once, and hears
  # it move: the conversion runs off the window's event loop.
  rm -f "$work/long.dif"
  read -r _ reads _ slowest _ values _ last _ disabled _ named < <(dbus-run-session -- bash \
    "$(dirname "$0")/accessibility_session.sh" "$work/quorvel" accessible_progress.py -- \
    "$work/long.csv" 2>/dev/null)
  if [ -n "${slowest:-}" ] && awk -v s="$slowest" 'BEGIN { exit !(s < 1.0) }'; then
    pass "each read of the progress bar during Convert answered within a second (slowest ${slowest} s)"
  else
    fail "a read of the progress bar during Convert took ${slowest:-forever} s"
  fi
  [ "${values:-0}" -ge 3 ] && pass "a screen reader heard the bar move (${values} values in ${reads} reads)" ||
    fail "the bar did not move for a screen reader (${values:-0} values in ${reads:-0} reads)"
  expect_eq "a screen reader is told the check boxes are disabled during Convert" yes "${disabled:-?}"
  echo "the bar's name as a screen reader read it during Convert: ${named:-?}"
  # A batch: the status bar's name field says what it holds, and a screen reader is told each
  # log's turn as the field's name changes.
  # Long enough that each turn lasts well beyond the moment a screen reader takes to ask the
  # field its name (the event says only that it changed, as it does for Orca).
  for name in "run 1" "run 2" "run 3"; do make_log "$work/$name.csv" 1500000; rm -f "$work/$name.dif"; done
  dbus-run-session -- bash "$(dirname "$0")/accessibility_session.sh" "$work/quorvel" \
    accessible_status.py "run 1.csv (+2 more)" -- "$work/run 1.csv" "$work/run 2.csv" \
    "$work/run 3.csv" >"$work/status.txt" 2>"$work/status.err"
  grep -qx "at the start: run 1.csv (+2 more)" "$work/status.txt" &&
    pass "a screen reader reads what the batch holds: run 1.csv (+2 more)" ||
    fail "the status field did not read 'run 1.csv (+2 more)': $(head -n 1 "$work/status.txt") $(grep -v dbus-daemon "$work/status.err" | tail -n 5)"
  # No notification service on this bus: the status bar says what was written, and a screen
  # reader is told, before the window closes.
  for turn in "Converting run 2.csv (2 of 3)" "Converting run 3.csv (3 of 3)" \
      "Written: 3 exports, 4,500,000 rows in all"; do
    grep -qx "told: $turn" "$work/status.txt" && pass "a screen reader is told: $turn" ||
      fail "a screen reader was not told '$turn' (told: $(grep '^told' "$work/status.txt" | tr '\n' ' '))"
  done
  grep -qx "repeated: 0" "$work/status.txt" && pass "each turn told once" ||
    fail "a turn was told twice in a row: $(grep '^told' "$work/status.txt" | tr '\n' ' ')"
else
  fail "the AT-SPI tools are missing (make test installs at-spi2-core and python3-pyatspi)"
fi

# 8. Small screens at 200 % (Qt's scale factor 2): a small laptop (1024 x 600), where the window
#    is shortened to the screen and its rows scroll, and an old netbook's 800 x 600, where the
#    traces narrow and the rows scroll sideways too; the framed window lies within the screen
#    both ways, and Convert, in view at the bottom, is pressed by a real click.
small_screen() {
  local screen_width=$1 screen_height=$2
  exec 4< <(exec Xvfb -displayfd 1 -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp 2>>"$work/xvfb.log")
  small_server=$!
  if read -r -t 20 small <&4; then
    DISPLAY=:$small openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    small_manager=$!
    for _ in $(seq 100); do
      DISPLAY=:$small xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    {
      printf '"Time","A","B","C","D","E","F","G","H","I"\r\n'
      printf '1,2,3,4,5,6,7,8,9,10\r\n'
    } >"$work/nine.csv"
    rm -f "$work/nine.dif"
    DISPLAY=:$small QT_SCALE_FACTOR=2 "$work/quorvel" "$work/nine.csv" >"$work/program.log" 2>&1 &
    small_program=$!
    small_window=
    for _ in $(seq 600); do
      small_window=$(DISPLAY=:$small xdotool search --onlyvisible --name "$title_pattern" 2>/dev/null | head -n 1)
      [ -n "$small_window" ] && DISPLAY=:$small xprop -id "$small_window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
      sleep 0.05
    done
    if [ -n "$small_window" ]; then
      sleep 0.5
      info=$(DISPLAY=:$small xwininfo -id "$small_window")
      read -r x y w h < <(awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /Width/ { w = $2 } /Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }' <<<"$info")
      read -r fl fr ft fb < <(DISPLAY=:$small xprop -id "$small_window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
      if [ "$screen_width" -ge 1024 ]; then
        expect_eq "the window keeps its width at 200 %" 1000 "$w"
      elif [ $((x - fl)) -ge 0 ] && [ $((x + w + fr)) -le "$screen_width" ]; then
        pass "the framed window fits the ${screen_width}-pixel width (client $w x $h)"
      else
        fail "the framed window does not fit the width: client at $x, $w wide, frame $fl/$fr"
      fi
      if [ $((y - ft)) -ge 0 ] && [ $((y + h + fb)) -le "$screen_height" ]; then
        pass "the framed window fits the ${screen_height}-pixel height (client $w x $h)"
      else
        fail "the framed window does not fit the screen: client at $y, $h high, frame $ft/$fb"
      fi
      DISPLAY=:$small import -window root "$work/small-screen-$screen_width.png" 2>/dev/null
      # Convert stands 50 points above the client's bottom edge: its middle, at scale 2.
      DISPLAY=:$small xdotool mousemove --sync $((x + 2 * 145)) $((y + h - 2 * 35)) click 1
      for _ in $(seq 200); do
        kill -0 "$small_program" 2>/dev/null || break
        sleep 0.05
      done
      wait "$small_program"
      small_status=$?
      if [ -s "$work/nine.dif" ] && [ "$small_status" -eq 0 ]; then
        pass "a click on Convert at the bottom of the window on ${screen_width} x ${screen_height} converts"
      else
        fail "Convert was not reached on ${screen_width} x ${screen_height} (status $small_status)"
        tail -n 20 "$work/program.log"
      fi
    else
      fail "the window did not appear on the small screen"
    fi
    kill "$small_program" "$small_manager" 2>/dev/null
    wait "$small_program" 2>/dev/null
  else
    fail "the small Xvfb did not start"
  fi
  kill "$small_server" 2>/dev/null
}
small_screen 1024 600
small_screen 800 600

# 8b. The display goes away in the middle of Convert (an X server that dies, a lost remote
#     session): the program ends, and the export it was writing leaves nothing behind, also
#     where the export's thread would have finished while the program ended (its toolkit ends
#     it by exit(), which takes a while under AddressSanitizer). The log is long enough that the
#     display is gone well before the export would be complete.
mkdir -p "$work/gone"
make_log "$work/gone/big.csv" 4000000
exec 6< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>>"$work/xvfb.log")
gone_server=$!
if read -r -t 20 gone <&6; then
  DISPLAY=:$gone "$work/quorvel" "$work/gone/big.csv" >"$work/program.log" 2>&1 &
  gone_program=$!
  gone_window=
  for _ in $(seq 600); do
    gone_window=$(DISPLAY=:$gone xdotool search --onlyvisible --name "$title_pattern" 2>/dev/null | head -n 1)
    [ -n "$gone_window" ] && break
    sleep 0.05
  done
  # Convert, from the keyboard: Alt+C.
  DISPLAY=:$gone xdotool windowfocus --sync "$gone_window" >/dev/null 2>&1
  DISPLAY=:$gone xdotool key --clearmodifiers alt+c
  writing=
  for _ in $(seq 400); do
    if ls -l "/proc/$gone_program/fd" 2>/dev/null | grep -v 'big\.csv' | grep -q -- "-> $work/gone/"; then
      writing=1
      break
    fi
    sleep 0.025
  done
  [ -n "$writing" ] && pass "Convert writes when the display goes away" ||
    fail "Convert did not start writing before the display went away"
  kill -9 "$gone_server" 2>/dev/null
  ended=
  for _ in $(seq 200); do kill -0 "$gone_program" 2>/dev/null || { ended=1; break; }; sleep 0.05; done
  if [ -n "$ended" ]; then
    pass "the program ends when its display goes away"
  else
    fail "the program stays without its display"
    kill -9 "$gone_program" 2>/dev/null
  fi
  wait "$gone_program" 2>/dev/null
  expect_eq "nothing is left beside the log" "big.csv" "$(ls -A "$work/gone" | tr '\n' ' ' | sed 's/ $//')"
else
  fail "the Xvfb for a display that goes away did not start"
  kill "$gone_server" 2>/dev/null
fi
rm -rf "$work/gone"

# 8c. A settings file that cannot be read (over 1 MiB): the window opens with the built-in
#     defaults, and a message over it says so; the file is left as it was.
head -c 1100000 /dev/zero | tr '\0' 'x' >"$settings"
before=$(md5sum <"$settings")
if start "$work/three.csv"; then
  wait_for_message
  notice=$message
  [ -n "$notice" ] && pass "an unreadable settings file is named in a message over the window" ||
    fail "no message for an unreadable settings file"
  if [ -n "$notice" ]; then
    for _ in 1 2 3; do
      xdotool windowactivate --sync "$notice" >/dev/null 2>&1
      xdotool key --clearmodifiers Return
      for _ in $(seq 40); do
        xdotool search --onlyvisible --name '^Quorvel$' >/dev/null 2>&1 || break 2
        sleep 0.05
      done
    done
  fi
  close_window
  finish
  expect_eq "the unreadable settings file is left as it was" "$before" "$(md5sum <"$settings")"
fi
rm -f "$settings"

# 9. A log that cannot be read, and a file that is no log (a log re-saved by a spreadsheet,
#    its header's quotes gone): its message over no window, then, once the user has read it
#    (Enter), the program ends with status 1, as a script starting it can tell; nothing is
#    written beside it.
make_log "$work/resaved.csv" 10
tr -d '"' <"$work/resaved.csv" >"$work/resaved.tmp" && mv "$work/resaved.tmp" "$work/resaved.csv"
for refused in missing resaved; do
  "$work/quorvel" "$work/$refused.csv" >"$work/program.log" 2>&1 &
  running=$!
  wait_for_message
  if [ -n "$message" ]; then
    pass "$refused.csv is named in a message"
    for _ in 1 2 3; do
      xdotool windowactivate --sync "$message" >/dev/null 2>&1
      xdotool key --clearmodifiers Return
      for _ in $(seq 40); do kill -0 "$running" 2>/dev/null || break 2; sleep 0.05; done
    done
  else
    fail "no message for $refused.csv"
  fi
  finish
  expect_eq "$refused.csv ends with status 1" 1 "$status"
  [ ! -e "$work/$refused.dif" ] && pass "nothing is written for $refused.csv" ||
    fail "an export was written for $refused.csv"
done

# 10. A log on a card that may not be written (a read-only mount, in a mount namespace of its
#     own): Convert's message offers "Choose a folder..." (Alt+C); the folder typed into the
#     chooser takes the export, and the window closes by itself; nothing is left on the card.
mkdir -p "$work/card" "$work/elsewhere"
make_log "$work/card/lap.csv" 20
unshare -rm bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2" "$1/lap.csv"' \
  _ "$work/card" "$work/quorvel" >"$work/program.log" 2>&1 &
running=$!
window=$(wait_for_window "$title_pattern")
if [ -n "$window" ]; then
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  wait_until 600 is_active "$window"
  xdotool key --clearmodifiers alt+c
  if wait_for_message; then
    pass "a folder that may not be written is named in a message"
    chooser=
    for _ in 1 2 3; do
      xdotool windowactivate --sync "$message" >/dev/null 2>&1
      xdotool key --clearmodifiers alt+c
      chooser=$(wait_for_window '^Choose a folder for the exports$' 100) && break
    done
    if [ -n "$chooser" ]; then
      pass "Choose a folder... opens the folder chooser"
      xdotool windowactivate --sync "$chooser" >/dev/null 2>&1
      xdotool type --delay 20 "$work/elsewhere"
      xdotool key --clearmodifiers Return
    else
      fail "Choose a folder... did not open the folder chooser"
    fi
  else
    fail "no message for a folder that may not be written"
  fi
else
  fail "the window did not appear for a log on a read-only card"
fi
finish
expect_eq "the export in the folder chosen ends with status 0" 0 "$status"
[ -s "$work/elsewhere/lap.dif" ] && pass "the export is written in the folder chosen" ||
  fail "no export in the folder chosen"
[ ! -e "$work/card/lap.dif" ] && pass "nothing is written on the card" ||
  fail "something was written on the read-only card"

# 11. The word after Convert: three logs, the second with other channels; Alt+C converts the
#     two that fit, the message about the third is taken away, the window is closed; a small
#     fake notification service on a session bus of the suite's own is told what was done.
if command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
  read -r bus_address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
    tr '\n' ' ')
  export DBUS_SESSION_BUS_ADDRESS=$bus_address
  exec 5< <(exec /usr/bin/python3 "$(dirname "$0")/../notification/fake_notifications.py" \
    "$work/notified" body)
  fake_service=$!
  if read -r -t 10 _ <&5; then
    make_log "$work/word 1.csv" 20
    make_log "$work/word 3.csv" 20
    printf '"Time","Oil"\r\n12:00:00.000,90\r\nend\r\n' >"$work/word 2.csv"
    start "$work/word 1.csv" "$work/word 2.csv" "$work/word 3.csv" &&
      xdotool key --clearmodifiers alt+c
    message_gone() { ! xdotool search --onlyvisible --name '^Quorvel$' >/dev/null 2>&1; }
    wait_for_message && for _ in 1 2 3; do
      xdotool windowactivate --sync "$message" >/dev/null 2>&1
      xdotool key --clearmodifiers Return
      wait_until 100 message_gone && break
    done
    close_window
    finish
    expect_eq "a batch with a log left over ends with status 1" 1 "$status"
    expect_eq "the notification says what was done" \
      "Quorvel|2 of 3 logs converted|word 2.csv: its channels differ from the first log's; open it on its own|quorvel" \
      "$(cat "$work/notified" 2>/dev/null)"
  else
    fail "the fake notification service did not start"
  fi
  kill "$fake_service" "$bus_pid" 2>/dev/null
  unset DBUS_SESSION_BUS_ADDRESS
else
  fail "dbus-daemon and python3-gi are missing (make test installs them)"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
