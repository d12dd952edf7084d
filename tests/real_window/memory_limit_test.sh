#!/usr/bin/env bash
# The real quorvel window under an address-space limit (ulimit -v), on Xvfb with openbox: for
# each limit of the table, the window is started on a 1,000,000-row log and Convert is pressed
# with Alt+C. Every run must end one of two ways, never frozen:
#   - converted: the program ends with 0 and the export is whole;
#   - refused: "not enough memory" is said (on the terminal when there is no window yet, else in
#     a message box over the window), Alt+F4 then closes the window, the status is 1 and no
#     export or temporary is left.
#
# Usage: memory_limit_test.sh QUORVEL_BINARY [LIMIT_KIB...]
set -uo pipefail

program=$1
shift
limits=("$@")
[ ${#limits[@]} -gt 0 ] || limits=(100000 150000 200000 240000 245000 250000 300000 500000 2000000)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-memory-limit-XXXXXX")
server=
manager=
. "$(dirname "$0")/x_session.sh"
read_window_title "$program"

cleanup() {
  pkill -9 -P $$ -f "$work/quorvel" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_x_session 1280x1024

# Fontconfig that runs out of memory while it scans a font folder writes what it found (often
# nothing) to its cache, which every later program then believes, and as root that is the
# system's cache (/var/cache/fontconfig): this suite's runs write to a cache of their own.
mkdir -p "$work/fontconfig"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$work/fontconfig</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
</fontconfig>
CONF
export FONTCONFIG_FILE=$work/fonts.conf
system_caches=$(ls -l --time-style=full-iso /var/cache/fontconfig 2>/dev/null | md5sum)

cp "$program" "$work/quorvel"
log=$work/big.csv
{
  printf '"Time","AFR","RPM","MAP"\r\n'
  awk 'BEGIN { for (i = 0; i < 1000000; i++)
    printf "12:%02d:%02d.%03d,0.98,3500,101\r\n", int(i / 60000) % 60, int(i / 1000) % 60, i % 1000 }'
  printf 'end\r\n'
} >"$log"

for limit in "${limits[@]}"; do
  rm -f "$work/big.dif" "$work/message"
  (ulimit -v "$limit" && exec "$work/quorvel" "$log") >"$work/program.log" 2>&1 &
  running=$!
  window=
  for _ in $(seq 400); do
    kill -0 "$running" 2>/dev/null || break
    window=$(xdotool search --onlyvisible --name "$title_pattern" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  if [ -z "$window" ] && kill -0 "$running" 2>/dev/null; then
    fail "$limit KiB: no window within 20 s, and the program still runs (frozen)"
    kill -9 "$running"
    wait "$running" 2>/dev/null
    continue
  fi
  if [ -z "$window" ]; then
    wait "$running"
    status=$?
    if [ "$status" -eq 1 ] && grep -q "not enough memory" "$work/program.log"; then
      echo "ok: $limit KiB: refused at start: $(head -n 1 "$work/program.log")"
    else
      fail "$limit KiB: no window, status $status: $(head -c 300 "$work/program.log")"
    fi
    continue
  fi
  outcome=frozen
  for _ in $(seq 600); do
    if ! kill -0 "$running" 2>/dev/null; then outcome=ended; break; fi
    # Alt+C again until Convert has begun: under load the first key can reach the window
    # before it has the focus.
    # (xdotool's --sync waits for ever on a window that went meanwhile: bounded.)
    [ "$outcome" = frozen ] && timeout 5 xdotool windowactivate --sync "$window" \
      key --clearmodifiers alt+c >/dev/null 2>&1 && outcome=pressed
    if xdotool search --onlyvisible --name '^Quorvel$' >/dev/null 2>&1; then
      outcome=message
      break
    fi
    sleep 0.05
  done
  [ "$outcome" = pressed ] && outcome=frozen
  if [ "$outcome" = message ]; then
    # The message read (Enter), the window is closed with Alt+F4.
    message=$(xdotool search --onlyvisible --name '^Quorvel$' | head -n 1)
    timeout 5 xdotool windowactivate --sync "$message" key Return >/dev/null 2>&1
    for _ in 1 2 3; do
      timeout 5 xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 >/dev/null 2>&1
      for _ in $(seq 100); do
        kill -0 "$running" 2>/dev/null || break 2
        sleep 0.05
      done
    done
    if kill -0 "$running" 2>/dev/null; then
      fail "$limit KiB: the window did not close on Alt+F4 after the message"
      kill -9 "$running"
      wait "$running" 2>/dev/null
      continue
    fi
  elif [ "$outcome" = frozen ]; then
    fail "$limit KiB: neither converted nor told of a failure within 30 s (frozen)"
    kill -9 "$running"
    wait "$running" 2>/dev/null
    continue
  fi
  wait "$running"
  status=$?
  leftovers=$(find "$work" -maxdepth 1 -name '*.tmp*' -o -maxdepth 1 -name '.quorvel*' | wc -l)
  if [ "$outcome" = ended ] && [ "$status" -eq 0 ] &&
    [ "$(tail -c 5 "$work/big.dif" 2>/dev/null)" = "$(printf 'EOD\r\n')" ]; then
    echo "ok: $limit KiB: converted"
  elif [ "$outcome" = message ] && [ "$status" -eq 1 ] && [ ! -e "$work/big.dif" ] &&
    [ "$leftovers" -eq 0 ]; then
    echo "ok: $limit KiB: told of a failure, closed on Alt+F4, nothing left"
  else
    fail "$limit KiB: $outcome, status $status, export $(stat -c %s "$work/big.dif" 2>/dev/null || echo none), $leftovers leftovers"
  fi
done

[ "$system_caches" = "$(ls -l --time-style=full-iso /var/cache/fontconfig 2>/dev/null | md5sum)" ] ||
  fail "the system's font cache was written"
[ "$failures" -eq 0 ] && echo "every limit converted or refused" || echo "$failures failures"
[ "$failures" -eq 0 ]
