#!/usr/bin/env bash
# Inside a D-Bus session of its own (dbus-run-session): starts the accessibility bus and the
# program with Qt's AT-SPI bridge on, runs a Python script of pyatspi calls on it as a screen
# reader would (accessible_tree.py, accessible_progress.py, accessible_status.py), then ends the
# program. accessible_focus.py starts the program itself, once it listens.
# Usage: accessibility_session.sh QUORVEL SCRIPT.py [SCRIPT_ARGUMENT] -- LOG... (DISPLAY set)
set -u
# A runtime folder of the session's own: the accessibility bus's socket is named after the
# display alone, and an earlier session's bus, still ending, would take this one's away.
XDG_RUNTIME_DIR=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/accessibility-XXXXXX")
export XDG_RUNTIME_DIR
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
# Until the launcher started above owns the accessibility bus's name (30 s at most). Asked as
# NameHasOwner: a call to the bus itself before that would have D-Bus start a second launcher,
# and the two, sharing one socket name, then take it from each other.
for _ in $(seq 300); do
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' &&
    break
  sleep 0.1
done
# Ends the accessibility bus, and takes the session's runtime folder away.
end_bus() {
  kill "$bus" 2>/dev/null
  wait "$bus" 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR"
}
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
  end_bus
  exit $status
fi
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quorvel" "$@" >/dev/null 2>&1 &
program=$!
# The script finds the program once it is registered (atspi_support.find_app).
/usr/bin/python3 "$(dirname "$0")/$script" quorvel "${script_arguments[@]}"
status=$?
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done  # a last export
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
end_bus
exit $status
