#!/usr/bin/env bash
# quorvel-convert with one allocation failing, for every allocation of a run of two logs (a
# large one, counted then streamed with helper threads, and a small one): the program never
# aborts (status 0 or 1), a log whose allocation failed is reported and keeps its earlier
# export, the other log is converted as ever, an export in place is never reported as a
# failure, and no temporary is left behind.
# Usage: allocation_failures.sh QUORVEL_CONVERT FAILING_MALLOC_LIBRARY
set -euo pipefail
convert=$1
shim=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-allocation-XXXXXX")
trap 'rm -rf "$work"' EXIT

{
  echo '"Time","AFR","RPM","MAP","AFR"'
  awk 'BEGIN { for (i = 0; i < 150000; i++)
                 printf "12:%02d:%02d.%03d,0.98,%d,101.3,14.7\n", (i / 6000) % 60, (i / 100) % 60, (i % 100) * 10, 3000 + i % 500 }'
  echo "end"
} >"$work/big.csv"
head -c 2000 "$work/big.csv" >"$work/small.csv"
echo end >>"$work/small.csv"
[ "$(stat -c %s "$work/big.csv")" -ge $((4 << 20)) ] || { echo "big.csv is too small to be streamed"; exit 1; }

"$convert" -q --no-settings "$work/big.csv" "$work/small.csv"
mv "$work/big.dif" "$work/big.expected"
mv "$work/small.dif" "$work/small.expected"

failures=0
k=1
while :; do
  echo earlier >"$work/big.dif"
  echo earlier >"$work/small.dif"
  rm -f "$work/reached"
  status=0
  QUORVEL_FAIL_ALLOCATION=$k QUORVEL_FAIL_ALLOCATION_REPORT="$work/reached" LD_PRELOAD="$shim" \
    "$convert" -q --no-settings "$work/big.csv" "$work/small.csv" 2>"$work/err" || status=$?
  fail() { echo "allocation $k: $*"; cat "$work/err"; exit 1; }
  [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "status $status"
  for log in big small; do
    if cmp -s "$work/$log.dif" "$work/$log.expected"; then
      ! grep -q "$log" "$work/err" || fail "$log.dif is complete, but reported as failed"
    elif [ "$(cat "$work/$log.dif")" = earlier ]; then
      # Named against the log, or, before any log was begun (its arguments), the whole run.
      grep -qx -e "quorvel-convert: $work/$log.csv: not enough memory" \
        -e "quorvel-convert: not enough memory" "$work/err" ||
        fail "$log.dif was not written, and that was not reported"
      failures=$((failures + 1))
    else
      fail "$log.dif is neither the earlier export nor the whole new one"
    fi
  done
  [ "$status" -eq 0 ] || [ -s "$work/err" ] || fail "status 1 without a message"
  leftovers=$(find "$work" -name '.quorvel-*')
  [ -z "$leftovers" ] || fail "temporaries left: $leftovers"
  [ -e "$work/reached" ] || break  # the run made fewer than k allocations
  k=$((k + 1))
done
echo "$((k - 1)) allocations failed one at a time: $failures logs reported 'not enough memory', no abort"
[ "$k" -gt 50 ] || { echo "too few allocations reached: the preloaded library did not work"; exit 1; }
