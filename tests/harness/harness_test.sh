#!/usr/bin/env bash
# The Wine harness's `run`, with a stand-in for Wine (QRVL_WINE64): a start
# that died silently at once is made once more and said; every other ending
# is passed on as it is, once; the program's input, output and exit code go
# through; a program it leaves running does not hold the output; Wine ends
# with the harness however the harness is ended.
#
#   harness_test.sh HARNESS
set -uo pipefail
harness=${1:?wine-harness.sh}
work=$(mktemp -d)
trap 'pkill -f "$work/" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

state="$work/state"
mkdir -p "$state/prefix"
: >"$state/prefix/system.reg"
echo "DISPLAY=:0" >"$state/harness.env"

# The stand-in: counts its starts, then behaves as its first argument says.
fake="$work/fake-wine"
cat >"$fake" <<'FAKE'
#!/usr/bin/env bash
count="$FAKE_DIR/starts"
n=$(($(cat "$count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$count"
echo "$$" >"$FAKE_DIR/pid"
case "$1" in
  quiet-fail-once) ((n > 1)) && { echo "ran"; exit 0; }; exit 1 ;;
  quiet-fail) exit 3 ;;
  loud-fail) echo "bad"; exit 4 ;;
  quiet-success) exit 0 ;;
  slow-quiet-fail) sleep 2.5; exit 5 ;;
  echo-input) IFS= read -r line; echo "got $line" ;;
  leave-child) sleep 30 & echo "$!" >"$FAKE_DIR/child"; echo "parent done" ;;
  wait) exec sleep 60 ;;
esac
FAKE
chmod +x "$fake"
export QRVL_WINE64=$fake

# NAME | ARG | EXIT | STARTS | OUTPUT HAS (or -) | NOTE ("once more", "no output", or -)
cases=(
  "a silent failure at once is started again|quiet-fail-once|0|2|ran|once more"
  "a silent failure both times keeps its code|quiet-fail|3|2|-|no output"
  "a failure that printed is not repeated|loud-fail|4|1|bad|-"
  "a silent success is not repeated|quiet-success|0|1|-|-"
  "a silent failure after a while is not repeated, nor noted|slow-quiet-fail|5|1|-|-"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name arg want_exit want_starts want_out want_note <<<"$row"
  export FAKE_DIR="$work/$arg"
  mkdir -p "$FAKE_DIR"
  code=0
  out=$(timeout 20 "$harness" run "$state" "$arg" 2>&1) || code=$?
  starts=$(cat "$FAKE_DIR/starts" 2>/dev/null || echo 0)
  ((code == want_exit)) || fail "$name: exit code $code, not $want_exit ($out)"
  ((starts == want_starts)) || fail "$name: $starts starts, not $want_starts"
  [[ $want_out == - || $out == *"$want_out"* ]] || fail "$name: no \"$want_out\" in: $out"
  case $want_note in
    "once more") [[ $out == *"started once more"* ]] || fail "$name: no note of the second start: $out" ;;
    "no output")
      [[ $out == *"no output at all from the program, exit code $want_exit"* ]] ||
        fail "$name: no note of the silence: $out" ;;
    -) [[ $out != *wine-harness:* ]] || fail "$name: a note where none belongs: $out" ;;
  esac
done

# Input reaches the program, its output comes back.
export FAKE_DIR="$work/echo"
mkdir -p "$FAKE_DIR"
out=$(echo "a line" | timeout 20 "$harness" run "$state" echo-input 2>&1)
[[ $out == "got a line" ]] || fail "input: got \"$out\""

# A program left running by the program does not keep the output open.
export FAKE_DIR="$work/child"
mkdir -p "$FAKE_DIR"
started=$SECONDS
out=$(timeout 20 "$harness" run "$state" leave-child 2>&1)
code=$?
((code == 0 && SECONDS - started < 15)) || fail "left child: exit $code after $((SECONDS - started)) s"
[[ $out == "parent done" ]] || fail "left child: output \"$out\""
kill "$(cat "$FAKE_DIR/child")" 2>/dev/null

# A program the teardown ends soon after its start (a window of a demo or a
# preview) is not taken for a failed start: not started again, nor noted.
export FAKE_DIR="$work/teardown"
mkdir -p "$FAKE_DIR"
cat >"$work/fake-wineserver" <<'SERVER'
#!/usr/bin/env bash
[[ $1 == -k ]] && kill "$(cat "$FAKE_DIR/pid")"
exit 0
SERVER
chmod +x "$work/fake-wineserver"
"$harness" run "$state" wait >"$work/teardown.out" 2>&1 &
run=$!
for _ in $(seq 1 100); do
  [[ -s $FAKE_DIR/pid ]] && break
  sleep 0.1
done
QRVL_WINESERVER="$work/fake-wineserver" "$harness" teardown "$state"
code=0
wait "$run" || code=$?
starts=$(cat "$FAKE_DIR/starts" 2>/dev/null || echo 0)
((code != 0 && starts == 1)) || fail "teardown: exit code $code after $starts starts"
[[ $(<"$work/teardown.out") != *wine-harness:* ]] || fail "teardown: a note where none belongs: $(<"$work/teardown.out")"
echo "DISPLAY=:0" >"$state/harness.env"

# Wine's process id goes to the pid file, and Wine ends with the harness.
wait_gone() {  # PID
  local _
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
# Job control on: a background command of a script without it ignores INT,
# and so would the harness.
set -m
for signal in TERM INT KILL; do
  export FAKE_DIR="$work/signal-$signal"
  mkdir -p "$FAKE_DIR"
  QRVL_HARNESS_PIDFILE="$FAKE_DIR/harness-pid" "$harness" run "$state" wait >/dev/null 2>&1 &
  run=$!
  for _ in $(seq 1 100); do
    [[ -s $FAKE_DIR/pid && -s $FAKE_DIR/harness-pid ]] && break
    sleep 0.1
  done
  wine=$(cat "$FAKE_DIR/pid" 2>/dev/null)
  [[ -n $wine && $(cat "$FAKE_DIR/harness-pid" 2>/dev/null) == "$wine" ]] ||
    fail "$signal: the pid file says $(cat "$FAKE_DIR/harness-pid" 2>/dev/null), Wine is ${wine:-not started}"
  kill -"$signal" "$run"
  signalled=$SECONDS
  wait "$run" 2>/dev/null
  ((SECONDS - signalled < 10)) || fail "$signal: the harness ran on for $((SECONDS - signalled)) s"
  [[ -z $wine ]] || wait_gone "$wine" || { fail "$signal: Wine ($wine) still runs after the harness ended"; kill "$wine"; }
done

set +m
((failures == 0)) && echo "harness run: all cases passed"
((failures == 0))
