#!/usr/bin/env bash
# Runs a Windows test program in Wine: the cross build's emulator (cmake/mingw-w64.cmake), for
# every Google Test case of the Windows build and for listing them. Now and then, with two tests
# at a time, Wine starts no program at all: the case fails at once without a line of its own
# ("Failed 0.00 sec" with nothing printed: in three of this project's CI runs, a different case
# each time).
# Such a run, which printed nothing of Google Test's, is started again, at most twice, and says
# so; a case that ran is never run again, whatever its result.
# Usage: wine_run.sh PROGRAM.exe [ARGUMENT...]
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2 3; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ "$try" -eq 3 ] ||
     grep -q -e '^Running main() from' -e '^\[==========\]' -e '^Note: Google Test filter' "$out"; then
    break
  fi
  echo "wine_run.sh: Wine ran nothing of $1 (status $status); starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
