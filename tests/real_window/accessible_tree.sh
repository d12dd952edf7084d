#!/usr/bin/env bash
# Inside a D-Bus session of its own (dbus-run-session): starts the accessibility bus, the
# program with Qt's AT-SPI bridge on, and prints the program's accessibility tree.
# Usage: accessible_tree.sh QUORVEL LOG (DISPLAY set)
set -u
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" "$2" >/dev/null 2>&1 &
program=$!
sleep 1
/usr/bin/python3 "$(dirname "$0")/accessible_tree.py" quorvel
status=$?
kill "$program" "$bus" 2>/dev/null
wait "$program" 2>/dev/null
exit $status
