#!/usr/bin/env bash
# wine_run.sh against a stand-in for wine: a run that printed nothing of Google Test's is
# started again (at most twice), a case that ran and failed is not, and the program's output
# and status come through. Usage: wine_run_test.sh
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# The stand-in: fails without a line the first $NOTHING times, then behaves as $THEN says.
cat >"$work/wine" <<'STANDIN'
#!/usr/bin/env bash
count=$(($(cat "$COUNTER" 2>/dev/null || echo 0) + 1))
echo "$count" >"$COUNTER"
if [ "$count" -le "$NOTHING" ]; then exit 1; fi
echo "Running main() from gtest_main.cc"
echo "[==========] 1 test from 1 test suite ran."
echo "what the case wrote to its error stream" >&2
[ "$THEN" = pass ]
STANDIN
chmod +x "$work/wine"
script=$(dirname "$0")/wine_run.sh
run() {  # NOTHING THEN: sets status, runs, out, err
  rm -f "$work/counter"
  PATH=$work:$PATH COUNTER=$work/counter NOTHING=$1 THEN=$2 \
    bash "$script" case.exe --gtest_filter=A.B >"$work/out" 2>"$work/err"
  status=$?
  runs=$(cat "$work/counter")
}
run 1 pass
[ "$status" -eq 0 ] && [ "$runs" -eq 2 ] && pass "nothing started once: started again, passed" ||
  fail "nothing started once: status $status after $runs runs"
grep -q "Wine ran nothing of case.exe" "$work/err" && pass "the run again is said" ||
  fail "the run again is not said"
grep -q '^\[==========\]' "$work/out" && grep -q "its error stream" "$work/err" &&
  pass "the case's output and errors come through, each on its stream" ||
  fail "the case's output did not come through"
run 0 fail
[ "$status" -ne 0 ] && [ "$runs" -eq 1 ] && pass "a case that ran and failed is not run again" ||
  fail "a failed case: status $status after $runs runs"
run 5 pass
[ "$status" -ne 0 ] && [ "$runs" -eq 3 ] && pass "three runs of nothing fail" ||
  fail "nothing started each time: status $status after $runs runs"
echo "$((5 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
