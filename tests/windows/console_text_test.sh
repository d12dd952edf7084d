#!/usr/bin/env bash
# quorvel-convert.exe naming a Greek and a Japanese log: on a console (Wine's, on a terminal
# that script(1) gives it) the names come out as they are, whatever the console's code page;
# redirected to a file, as UTF-8 bytes. Runs in the Wine prefix make test-windows sets up.
# Usage: console_text_test.sh QUORVEL_CONVERT.exe
set -uo pipefail
convert=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-console-XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
failures=0
greek=$'\xce\x94\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae.csv'  # Δοκιμή.csv
japanese=$'\xe8\xa9\xa6\xe9\xa8\x93.csv'                      # 試験.csv
check() {  # what, file
  for name in "$greek" "$japanese"; do
    if grep -qF "$name" "$2" && grep -F "$name" "$2" | grep -q "not found"; then
      echo "ok: $1: $name"
    else
      echo "FAIL: $1: $name not said; said: $(tr -d '\r' <"$2" | cat -v | head -c 600)"
      failures=$((failures + 1))
    fi
  done
}

# On a console: what the terminal shows, less its control sequences (Wine draws each cell).
script -qec "wine '$convert' '$greek' '$japanese'" "$work/typescript" >/dev/null 2>&1
grep -v "^Script " "$work/typescript" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' >"$work/shown"
check "on a console" "$work/shown"

# Redirected: the bytes of the names, on whole lines.
wine "$convert" "$greek" "$japanese" 2>"$work/err" >/dev/null
tr -d '\r' <"$work/err" >"$work/said"
check "redirected" "$work/said"
grep -qxF "quorvel-convert: $greek: not found" "$work/said" &&
  echo "ok: redirected, the line as written" ||
  { echo "FAIL: redirected: $(cat -v "$work/said")"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "console text: all passed" || echo "console text: $failures failed"
[ "$failures" -eq 0 ]
