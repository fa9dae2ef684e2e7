#!/usr/bin/env bash
# The win64 suite run several times in a row while one core is kept busy, to
# show it does not flake under load. The busy loop (`yes > /dev/null`) is
# started here and ended on every way out. Each run is logged; the script ends
# with one line per run and fails when any run failed.
#
#   scripts/soak.sh [RUNS [CTEST ARGS...]]    (RUNS default 5)
#   e.g. scripts/soak.sh 20 -R 'ClosingWorld|MenuAccessibility'
# Build the win64 preset first (scripts/build.sh, or the targets the chosen
# tests need).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
runs=${1:-5}
shift || true
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "soak: RUNS is a whole number, not $runs" >&2; exit 2; }
logs=build/win64/soak
mkdir -p "$logs"

yes >/dev/null &
busy=$!
trap 'kill "$busy" 2>/dev/null; wait "$busy" 2>/dev/null' EXIT
echo "soak: $runs runs of the win64 suite, one core kept busy (pid $busy)"

failed=0
summary=()
for ((i = 1; i <= runs; i++)); do
  log="$logs/run-$i.log"
  start=$(date +%s)
  ctest --preset win64 "$@" >"$log" 2>&1
  rc=$?
  # Every test's own output, passed or not, for a failure that needs more.
  cp build/win64/Testing/Temporary/LastTest.log "$logs/run-$i.all-output.log" 2>/dev/null
  line=$(grep -E '[0-9]+% tests passed' "$log" | tail -n 1)
  # Starts that Wine ended before the program ran, made once more by the
  # harness or by a test: said, so a pass with them is not taken for one without.
  again=$(grep -cE 'started once more|starting it once more' "$logs/run-$i.all-output.log" 2>/dev/null)
  summary+=("run $i: ${line:-no summary} (exit $rc, $(($(date +%s) - start)) s, ${again:-0} starts made once more, log $log)")
  echo "${summary[-1]}"
  if ((rc != 0)); then
    failed=$((failed + 1))
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|Not Run|Exception)' "$log" || true
  fi
done
echo "soak: $((runs - failed)) of $runs runs passed"
((failed == 0))
