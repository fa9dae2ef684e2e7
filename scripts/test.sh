#!/usr/bin/env bash
# The test command: set-up, build, then every CTest suite, the fuzz targets'
# short run and the lint checks. Ends with one line that adds up all suites.
set -uo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
# The seconds since `since`, for the lines that say how long each part took.
took() { echo "$(($(date +%s) - $1)) s"; }
part=$(date +%s)
bash scripts/setup.sh || exit 1
echo "time setup: $(took "$part")"
for p in native native-asan win32 win64; do
  part=$(date +%s)
  bash scripts/build.sh "$p" || exit 1
  echo "time build $p: $(took "$part")"
done

total_passed=0
total_failed=0
status=0
# Adds the counts of the line "NAME: N passed, M failed" in LOG.
add_counts() {  # NAME LOG
  local line
  line=$(grep -E "^$1: [0-9]+ passed, [0-9]+ failed" "$2" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    total_passed=$((total_passed + BASH_REMATCH[1]))
    total_failed=$((total_failed + BASH_REMATCH[2]))
    echo "suite $1: ${BASH_REMATCH[1]} passed, ${BASH_REMATCH[2]} failed"
  else
    echo "suite $1: no summary"
    status=1
  fi
}

# The fuzz targets' quick run (scripts/fuzz.sh, 20 s each; a target counts as
# passed when it found nothing) and the lint checks (scripts/lint.sh). They
# need only the processor and run beside the CTest suites, from the end of the
# builds on, taking the time the suites' tests spend waiting (for servers,
# sockets and timeouts natively; for windows and messages under Wine): at a
# lower priority, so the suites' programs come first (the Wine tests wait for
# windows, never a fixed time, and their soak runs pass with a core kept busy).
# The two run side by side, not one after the other: a fuzz target runs on one
# core, and the lint takes what the suites leave of the other. Their output
# goes to their logs and is shown after the suites.
# scripts/NAME.sh at the lower priority, its output and exit status in build/NAME/.
run_beside() {  # NAME
  local part
  part=$(date +%s)
  nice -n 10 bash "scripts/$1.sh" >"build/$1/$1-summary.log" 2>&1
  echo $? >"build/$1/$1-summary.rc"
  echo "time $1 (beside the suites): $(took "$part")" >>"build/$1/$1-summary.log"
}
background_suites() {
  mkdir -p build/fuzz build/lint
  # Configured once before both: the lint reads its compile commands too.
  cmake --preset fuzz >build/fuzz/configure.log 2>&1
  run_beside fuzz &
  run_beside lint &
  wait
}

rm -f build/fuzz/fuzz-summary.rc build/lint/lint-summary.rc
background_suites &
background=$!
for p in native native-asan win32 win64; do
  echo "== test $p"
  log="build/$p/ctest-summary.log"
  part=$(date +%s)
  ctest --preset "$p" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  echo "time test $p: $(took "$part")"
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

echo "== waiting for the fuzz and lint suites"
part=$(date +%s)
wait "$background"
echo "time waited for fuzz and lint after the suites: $(took "$part")"
for suite in fuzz lint; do
  log=build/$suite/$suite-summary.log
  echo "== test $suite"
  cat "$log"
  [[ $(cat "build/$suite/$suite-summary.rc" 2>/dev/null) == 0 ]] || status=1
  add_counts "$suite" "$log"
done
echo "wall time: $(($(date +%s) - start)) s"
echo "total: $total_passed passed, $total_failed failed"
exit $status
