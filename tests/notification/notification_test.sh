#!/usr/bin/env bash
# The word after Convert as a desktop shows it: whether the window finds a notification service,
# and quorvel's notification (through the probe that asks and sends as the window program
# does) on a private session bus, to a small fake notification service
# (fake_notifications.py). Without a bus, or without the service, none is found, nothing is
# sent and nothing waits.
# Usage: notification_test.sh PROBE
set -uo pipefail
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-notification-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
expect_eq() {
  if [ "$2" == "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || ! command -v dbus-run-session >/dev/null; then
  echo "FAIL: python3-gi and dbus-daemon are needed (make test installs them)"
  exit 1
fi

# No session bus at all (none named, none at the usual place): not sent, at once.
start=$(date +%s%N)
got=$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/nothing" DISPLAY= "$probe" "s" "b" 2>/dev/null)
took=$((($(date +%s%N) - start) / 1000000))
expect_eq "no session bus: no service, nothing sent" $'service: no\nnot sent' "$got"
[ "$took" -lt 1500 ] && echo "ok: no session bus: no wait ($took ms)" ||
  { echo "FAIL: no session bus, yet the probe took $took ms"; failures=$((failures + 1)); }

# A bus without the service: not sent.
got=$(dbus-run-session -- "$probe" "s" "b" 2>/dev/null)
expect_eq "no notification service: none found, nothing sent" $'service: no\nnot sent' "$got"

# The service, plain text and then with markup in bodies: what it was told.
for capabilities in "body" "body,body-markup"; do
  : >"$work/received"
  got=$(dbus-run-session -- bash -c '
    exec 3< <(/usr/bin/python3 "$1" "$2" "$3")
    read -r -t 10 ready <&3 || { echo "the fake service did not start"; exit 1; }
    "$4" "2 of 3 logs converted" "run 2.csv: could not be read: <odd> & more"
    kill %1 2>/dev/null' _ "$here/fake_notifications.py" "$work/received" "$capabilities" "$probe" 2>/dev/null)
  expect_eq "service ($capabilities): found, sent" $'service: yes\nsent' "$got"
  if [ "$capabilities" = body ]; then
    body="run 2.csv: could not be read: <odd> & more"
  else
    body="run 2.csv: could not be read: &lt;odd&gt; &amp; more"
  fi
  expect_eq "service ($capabilities): the words it got" \
    "Quorvel|2 of 3 logs converted|$body|quorvel" "$(cat "$work/received")"
done

[ "$failures" -eq 0 ] && echo "notification: all passed" || echo "notification: $failures failed"
[ "$failures" -eq 0 ]
