#!/usr/bin/env bash
# Inside a D-Bus session of its own (dbus-run-session): starts the accessibility bus and the
# program with Qt's AT-SPI bridge on, then presses Convert and reads the progress bar over
# AT-SPI while the log converts (accessible_progress.py).
# Usage: accessible_progress.sh QUORVEL LOG (DISPLAY set)
set -u
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" "$2" >/dev/null 2>&1 &
program=$!
sleep 1
/usr/bin/python3 "$(dirname "$0")/accessible_progress.py" quorvel
status=$?
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill "$program" "$bus" 2>/dev/null
wait "$program" 2>/dev/null
exit $status
