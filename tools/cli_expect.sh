# Shared by the tools' command tests (sourced, not run).
#
#   expect CODE "LINE" ... -- ARGS...
#       runs `run ARGS...` (a function the test defines), checks its exit code
#       and looks for each LINE among the output lines (a fixed string matched
#       against whole lines); a failure is shown with the output and counted.
#   finish NAME
#       ends the test: exit 1 when anything failed.

failures=0

expect() {
  local code=$1
  shift
  local lines=()
  while [[ $1 != -- ]]; do
    lines+=("$1")
    shift
  done
  shift
  local out rc ok=1 line
  out=$(run "$@")
  rc=$?
  if [[ $rc != "$code" ]]; then
    echo "FAIL: $* exited $rc, expected $code"
    ok=0
  fi
  for line in "${lines[@]}"; do
    if ! grep -qxF -- "$line" <<<"$out"; then
      echo "FAIL: $*: no line: $line"
      ok=0
    fi
  done
  if ((ok)); then
    echo "ok: $*"
  else
    printf -- '--- output:\n%s\n---\n' "$out"
    failures=$((failures + 1))
  fi
}

# A failure found outside expect.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  if ((failures > 0)); then
    echo "$1: $failures failed"
    exit 1
  fi
  echo "$1: all passed"
}
