#!/usr/bin/env bash
# quorvel-convert on logs large enough to be counted, then streamed by several threads: every
# row written, the same bytes for one run as for the next, and (in a ThreadSanitizer build)
# no report. Usage: converter_threads.sh QUORVEL-CONVERT
set -euo pipefail
convert=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-threads-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

set +o pipefail  # yes(1) ends by SIGPIPE once head has its lines
{ printf '"Time","A","B","C"\n'
  yes '12:00:00.000,0.98,3500,14.1' | head -n 300000
  yes 'no time,1,2,3' | head -n 1000
  printf 'end\n'; } >"$work/log.csv"
{ printf '"Time","A"\n'; yes 'x,1' | head -n 2000000; printf 'end\n'; } >"$work/timeless.csv"
set -o pipefail

for round in 1 2 3; do
  "$convert" -q --no-settings -o "$work/out$round" "$work/log.csv" "$work/timeless.csv"
done
for log in log timeless; do
  cmp "$work/out1/$log.dif" "$work/out2/$log.dif"
  cmp "$work/out1/$log.dif" "$work/out3/$log.dif"
done
rows=$(grep -c '^BOT' "$work/out1/log.dif")
[ "$rows" -eq $((301000 + 13)) ] || { echo "log.dif holds $rows tuples"; exit 1; }
rows=$(grep -c '^BOT' "$work/out1/timeless.dif")
[ "$rows" -eq $((2000000 + 13)) ] || { echo "timeless.dif holds $rows tuples"; exit 1; }
echo "converter_threads: 3 rounds, same bytes"
