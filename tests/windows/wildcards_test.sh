#!/usr/bin/env bash
# quorvel-convert.exe given a wildcard by cmd.exe, which hands it over as typed: the program
# expands it as Windows tools do and converts each log it matches; a pattern that matches
# nothing is named, with status 1. Runs in the Wine prefix make test-windows sets up.
# Usage: wildcards_test.sh QUORVEL_CONVERT.exe TEST_DATA_FOLDER
set -uo pipefail
convert=$1
data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wildcards-XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
mkdir "$work/logs"
for name in "run 1" "run 2" other; do cp "$data/three_channels.csv" "$work/logs/$name.csv"; done
cp "$data/three_channels.csv" "$work/logs/notes.txt"
windows() { winepath -w "$1" 2>/dev/null; }
failures=0

# "run*.csv" through cmd.exe: the two runs, not the others.
# (Paths without spaces: cmd.exe is given each word as it stands.)
wine cmd /c "$(windows "$convert")" -q --no-settings "$(windows "$work/logs")\\run*.csv" \
  >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 0 ] && [ -s "$work/logs/run 1.dif" ] && [ -s "$work/logs/run 2.dif" ] &&
   [ ! -e "$work/logs/other.dif" ] && [ ! -e "$work/logs/notes.dif" ]; then
  echo "ok: run*.csv converted the two runs and nothing else"
else
  echo "FAIL: run*.csv: status $status, $(ls "$work/logs" | tr '\n' ' '), said: $(cat "$work/err")"
  failures=$((failures + 1))
fi

# A pattern that matches nothing is named; the other log is converted all the same.
rm -f "$work/logs"/*.dif
wine cmd /c "$(windows "$convert")" -q --no-settings "$(windows "$work/logs")\\*.none" \
  "$(windows "$work/logs")\\other.csv" \
  >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 1 ] && grep -q '\*\.none: no log matches' "$work/err" && [ -s "$work/logs/other.dif" ]; then
  echo "ok: a pattern that matches nothing is named, status 1, the other log converted"
else
  echo "FAIL: *.none: status $status, said: $(cat "$work/err")"
  failures=$((failures + 1))
fi
# Expanded in Explorer's order: "run 1", "run 2", "run 10" (not "run 1", "run 10", "run 2"),
# seen in the order their failures are told (none of them is a log).
mkdir "$work/order"
for name in "run 10" "run 2" "run 1"; do echo "no log here" >"$work/order/$name.csv"; done
wine cmd /c "$(windows "$convert")" -q --no-settings "$(windows "$work/order")\\run*.csv" \
  >"$work/out" 2>"$work/err"
order=$(grep -o 'run [0-9]*\.csv' "$work/err" | tr '\n' ',')
if [ "$order" = "run 1.csv,run 2.csv,run 10.csv," ]; then
  echo "ok: wildcards expand in Explorer's order: $order"
else
  echo "FAIL: wildcards expanded as $order, said: $(cat "$work/err")"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
