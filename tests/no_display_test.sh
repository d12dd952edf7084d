#!/usr/bin/env bash
# quorvel started where there is no display (an SSH session, a server): one line that says so
# and names the converter, status 1; never Qt's abort.
set -uo pipefail
quorvel=$1
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quorvel" 2>&1 >/dev/null)
status=$?
expected="quorvel: there is no display to show the window on; quorvel-convert converts logs without one"
if [ "$status" -ne 1 ] || [ "$err" != "$expected" ]; then
  echo "status $status, said: $err"
  exit 1
fi
echo "no display: status 1, one line"
