#!/usr/bin/env bash
# The test command: set-up, build, then every CTest suite, the fuzz targets'
# short run and the lint checks. Ends with one line that adds up all suites.
set -uo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/setup.sh || exit 1
bash scripts/build.sh || exit 1

total_passed=0
total_failed=0
status=0
for p in native native-asan win32 win64; do
  echo "== test $p"
  log="build/$p/ctest-summary.log"
  ctest --preset "$p" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  ((rc == 0)) || status=1
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=${BASH_REMATCH[1]}
    all=${BASH_REMATCH[2]}
    total_failed=$((total_failed + failed))
    total_passed=$((total_passed + all - failed))
    echo "suite $p: $((all - failed)) passed, $failed failed"
  else
    echo "suite $p: no summary"
    status=1
  fi
done
# A suite that is a script ending with "NAME: N passed, M failed": run it and
# add its counts to the totals.
counted_suite() {  # NAME LOG COMMAND...
  local name=$1 log=$2 line
  shift 2
  echo "== test $name"
  mkdir -p "$(dirname "$log")"
  "$@" 2>&1 | tee "$log"
  ((PIPESTATUS[0] == 0)) || status=1
  line=$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed" "$log" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    total_passed=$((total_passed + BASH_REMATCH[1]))
    total_failed=$((total_failed + BASH_REMATCH[2]))
    echo "suite $name: ${BASH_REMATCH[1]} passed, ${BASH_REMATCH[2]} failed"
  else
    echo "suite $name: no summary"
    status=1
  fi
}
# The fuzz targets' quick run (scripts/fuzz.sh, 20 s each): a target counts
# as passed when it found nothing.
counted_suite fuzz build/fuzz/fuzz-summary.log bash scripts/fuzz.sh
# The lint checks (scripts/lint.sh): format, tidy-native, tidy-win64.
counted_suite lint build/lint/lint-summary.log bash scripts/lint.sh
echo "wall time: $(($(date +%s) - start)) s"
echo "total: $total_passed passed, $total_failed failed"
exit $status
