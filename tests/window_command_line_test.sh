#!/usr/bin/env bash
# quorvel's command line where no window can be shown (an SSH session, a server, a display
# that is named but gone): questions about the program are answered on the terminal, and
# everything else ends in one line that says so and names the converter, with status 1;
# never Qt's abort.
# Usage: window_command_line_test.sh QUORVEL VERSION [stopped-display]
# With stopped-display, only the case of a display that never answers (it waits out the
# program's five seconds, so make check leaves it to make test).
set -uo pipefail
quorvel=$1
version=$2
only=${3:-}
no_display="quorvel: there is no display to show the window on; quorvel-convert converts logs without one"
failures=0

# An X display number nothing listens on.
unreachable=
for n in $(seq 901 999); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then unreachable=":$n"; break; fi
done
[ -n "$unreachable" ] || { echo "no free display number"; exit 1; }

# what | environment | arguments | status | stdout (a prefix) | stderr
check() {
  local what=$1 environment=$2 arguments=$3 status=$4 out=$5 err=$6
  local got_out got_err got_status
  got_out=$(mktemp) got_err=$(mktemp)
  # shellcheck disable=SC2086
  # A bound for a program that hangs, far beyond what any case takes on a loaded machine.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $environment \
    timeout 120 "$quorvel" $arguments >"$got_out" 2>"$got_err"
  got_status=$?
  if [ "$got_status" -ne "$status" ] || [ "$(head -c ${#out} "$got_out")" != "$out" ] ||
     [ "$(cat "$got_err")" != "$err" ]; then
    echo "FAILED $what: status $got_status (want $status)"
    echo "  stdout: $(head -n 3 "$got_out")"
    echo "  stderr: $(cat "$got_err")"
    failures=$((failures + 1))
  else
    echo "ok $what: status $got_status"
  fi
  rm -f "$got_out" "$got_err"
}

if [ "$only" != stopped-display ]; then
  check "no display" "" "" 1 "" "$no_display"
  check "no display, a log named" "" "log.csv" 1 "" "$no_display"
  check "a named display that cannot be reached" "DISPLAY=$unreachable" "log.csv" 1 "" "$no_display"
  check "an X platform chosen, no display" "QT_QPA_PLATFORM=xcb" "" 1 "" "$no_display"
  check "a Wayland platform chosen, no Wayland display" "QT_QPA_PLATFORM=wayland" "" 1 "" "$no_display"
  check "--help without a display" "" "--help" 0 "Usage: quorvel [LOG...]" ""
  check "-h with an unreachable display" "DISPLAY=$unreachable" "-h" 0 "Usage: quorvel [LOG...]" ""
  check "--version without a display" "" "--version" 0 "quorvel $version" ""
  check "an unknown option" "" "--frobnicate" 2 "" "quorvel: unknown option --frobnicate
Try 'quorvel --help'."
  # "--" ends the options: "--help" after it is a log, which needs the window.
  check "-- then --help" "" "-- --help" 1 "" "$no_display"

  # An answer that cannot be written (a full disk, a closed output) is a failure a script sees.
  for arguments in --help --version; do
    for where in /dev/full closed; do
      if [ "$where" = closed ]; then
        env -u DISPLAY "$quorvel" $arguments >&- 2>/dev/null
      else
        env -u DISPLAY "$quorvel" $arguments >"$where" 2>/dev/null
      fi
      got=$?
      if [ "$got" -eq 1 ]; then
        echo "ok $arguments to $where: status 1"
      else
        echo "FAILED $arguments to $where: status $got (want 1)"
        failures=$((failures + 1))
      fi
    done
  done
fi

# A display that takes the connection and never answers (its server stopped: the kernel still
# accepts the connection): the start gives up by itself (after five seconds), in the one
# no-display line, rather than waiting until it is killed.
if [ "$only" != stopped-display ]; then
  :
elif command -v Xvfb >/dev/null; then
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null)
  stopped=$!
  if read -r -t 20 number <&3; then
    kill -STOP "$stopped"
    # Waits out the program's own five seconds: no test of speed, the bound is the check's.
    check "a display that never answers" "DISPLAY=:$number" "log.csv" 1 "" "$no_display"
    kill -CONT "$stopped"
  else
    echo "FAILED Xvfb did not start"
    failures=$((failures + 1))
  fi
  kill "$stopped" 2>/dev/null
  wait "$stopped" 2>/dev/null
else
  echo "FAILED Xvfb is missing (make test installs it)"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
