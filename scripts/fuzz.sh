#!/usr/bin/env bash
# The libFuzzer targets over the core readers (preset fuzz: clang, ASan, UBSan).
#
#   scripts/fuzz.sh [SECONDS]   build, then run each target for SECONDS (default 20)
#                               over its seeds (fuzz/corpus/<target>) and a working
#                               corpus (build/fuzz/work/<target>); prints per target
#                               the executions and whether it found a crash, then
#                               "fuzz: N passed, M failed". Non-zero exit on a finding.
#   scripts/fuzz.sh --seeds     build, regenerate the seeds with fuzz_seeds and
#                               minimise them into fuzz/corpus/<target> (-merge=1).
#
# Findings (crashing, leaking, slow or too large inputs) go to
# build/fuzz/findings/<target>/; reproduce one with build/fuzz/bin/<target> FILE.
set -uo pipefail
cd "$(dirname "$0")/.."

TARGETS=(fuzz_request fuzz_dbase fuzz_zip fuzz_report fuzz_validator fuzz_csv fuzz_skin fuzz_web)
bin=build/fuzz/bin

echo "== build fuzz"
if ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz; }; then
  echo "fuzz: build failed"
  echo "fuzz: 0 passed, ${#TARGETS[@]} failed"
  exit 1
fi

if [[ ${1:-} == --seeds ]]; then
  raw=build/fuzz/seeds
  rm -rf "$raw"
  "$bin/fuzz_seeds" "$raw" || exit 1
  for t in "${TARGETS[@]}"; do
    rm -rf "fuzz/corpus/$t"
    mkdir -p "fuzz/corpus/$t"
    "$bin/$t" -merge=1 "fuzz/corpus/$t" "$raw/$t" >"build/fuzz/merge-$t.log" 2>&1 || {
      echo "fuzz: merging the seeds of $t failed (build/fuzz/merge-$t.log)"
      exit 1
    }
    echo "$t: $(ls "fuzz/corpus/$t" | wc -l) seeds, $(du -sk "fuzz/corpus/$t" | cut -f1) KiB"
  done
  exit 0
fi

seconds=${1:-20}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [SECONDS] | --seeds" >&2
  exit 2
fi

# One target's run; its verdict goes to build/fuzz/<target>.verdict, its
# report lines to build/fuzz/<target>.report.
run_target() {  # TARGET SECONDS
  local t=$1 seconds=$2 work=build/fuzz/work/$1 findings=build/fuzz/findings/$1 log=build/fuzz/$1.log rc execs artifact
  mkdir -p "$work" "$findings"
  # -timeout: one input taking longer is a finding; -rss_limit_mb and
  # -malloc_limit_mb: so is memory that grows with what an input claims
  # rather than with the input (ASan's quarantine kept small, so that the
  # limit counts the target's memory). All fail the run like a crash does.
  ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32} \
    "$bin/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=64 \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1)
  if ((rc == 0)); then
    echo "$t: ${execs:-?} executions in $seconds s, no crash" >"build/fuzz/$t.report"
    echo passed >"build/fuzz/$t.verdict"
  else
    artifact=$(grep -Eo "Test unit written to [^ ]+" "$log" | tail -n 1 | cut -d' ' -f5)
    {
      echo "$t: ${execs:-?} executions, FOUND A CRASH (exit $rc): ${artifact:-see $log}"
      grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -n 3 | sed 's/^/  /'
    } >"build/fuzz/$t.report"
    echo failed >"build/fuzz/$t.verdict"
  fi
}
export -f run_target
export bin

# The targets are single-threaded: run as many at once as there are cores,
# each still for its full time.
for t in "${TARGETS[@]}"; do rm -f "build/fuzz/$t.verdict" "build/fuzz/$t.report"; done
printf '%s\n' "${TARGETS[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_target "$1" "$2"' _ {} "$seconds"
passed=0
failed=0
for t in "${TARGETS[@]}"; do
  cat "build/fuzz/$t.report" 2>/dev/null || echo "$t: did not run"
  if [[ $(cat "build/fuzz/$t.verdict" 2>/dev/null) == passed ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
