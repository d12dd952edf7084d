#!/usr/bin/env bash
# Inside a D-Bus session of its own (dbus-run-session): starts the accessibility bus and the
# program with Qt's AT-SPI bridge on, runs a Python script of pyatspi calls on it as a screen
# reader would (accessible_tree.py, accessible_progress.py, accessible_status.py), then ends the
# program. accessible_focus.py starts the program itself, once it listens.
# Usage: accessibility_session.sh QUORVEL SCRIPT.py [SCRIPT_ARGUMENT] -- LOG... (DISPLAY set)
set -u
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
# Until the accessibility bus answers (30 s at most).
for _ in $(seq 300); do
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.1
done
quorvel=$1
script=$2
shift 2
script_arguments=()
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do script_arguments+=("$1"); shift; done
shift
if [ "$script" = accessible_focus.py ]; then
  # What is told as the window opens: the script starts the program once it listens.
  /usr/bin/python3 "$(dirname "$0")/$script" "$quorvel" "$@"
  status=$?
  kill "$bus" 2>/dev/null
  exit $status
fi
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quorvel" "$@" >/dev/null 2>&1 &
program=$!
# The script finds the program once it is registered (atspi_support.find_app).
/usr/bin/python3 "$(dirname "$0")/$script" quorvel "${script_arguments[@]}"
status=$?
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done  # a last export
kill "$program" "$bus" 2>/dev/null
wait "$program" 2>/dev/null
exit $status
