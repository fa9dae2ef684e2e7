#!/usr/bin/env bash
# The lint command: the project's own C++ code against .clang-format and
# .clang-tidy. Three checks:
#
#   format       clang-format finds no difference in any tracked .h/.cpp file
#                (build/ and fuzz/corpus/ left out)
#   tidy-native  clang-tidy over the translation units of the native build
#                (core/, tools/) and of the fuzz build's targets (fuzz/)
#   tidy-win64   clang-tidy over those of the win64 build that the native
#                build does not compile: win/, library/, starter/, installer/,
#                components/, tests/, bench/, web/ and the Windows side of tools/.
#                Parsed as mingw code (clang's x86_64-w64-mingw32 target, the
#                mingw headers of the posix-thread compilers the build uses).
#
# Every warning is an error, in every folder. A file that does not parse
# (clang-diagnostic-error: a header not found, code clang cannot compile)
# fails its check too.
#
#   scripts/lint.sh [format|tidy-native|tidy-win64 ...]   (default: all three)
#
# Needs the presets' compile_commands.json (configured here when missing) and,
# for win64, the files its build generates (scripts/build.sh win64). Logs in
# build/lint/. Ends with "lint: N passed, M failed"; exits non-zero on a failure.
set -uo pipefail
# This script's folder, which holds the Python helpers, also when sourced.
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$(dirname "$0")/.."
root=$PWD
logs=build/lint
mkdir -p "$logs"
jobs=2

# Which headers are checked is .clang-tidy's HeaderFilterRegex.

checks=("$@")
((${#checks[@]})) || checks=(format tidy-native tidy-win64)

passed=0
failed=0
result() {  # NAME OK
  if [[ $2 == 0 ]]; then
    echo "lint $1: passed"
    passed=$((passed + 1))
  else
    echo "lint $1: FAILED"
    failed=$((failed + 1))
  fi
}

check_format() {
  local files=() changed
  mapfile -t files < <(git ls-files '*.h' '*.cpp' | grep -Ev '^(build|fuzz/corpus)/')
  clang-format --dry-run --Werror "${files[@]}" >"$logs/format.log" 2>&1
  local rc=$?
  changed=$(sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted.*/\1/p' \
    "$logs/format.log" | sort -u)
  [[ -n $changed ]] && printf '  %s\n' $changed
  echo "format: ${#files[@]} files, $(printf '%s' "$changed" | grep -c .) would change" \
    "(clang-format -i FILE; details in $logs/format.log)"
  ((rc == 0)) && [[ -z $changed ]]
}

# The translation units of a compile_commands.json, as absolute paths; with
# --not-in DB2, only those that DB2 does not list.
# A unity unit stands for the files it includes (scripts/compile_units.py).
units() {
  PYTHONPATH=$scripts python3 - "$@" <<'PY'
import sys
from compile_units import load
db = load(sys.argv[1])
skip = set()
if len(sys.argv) > 3 and sys.argv[2] == "--not-in":
    skip = {e["file"] for e in load(sys.argv[3])}
for f in sorted({e["file"] for e in db} - skip):
    print(f)
PY
}

# BUILD's compile database for clang-tidy, in folder DB: one entry per file
# (a unity unit's files each with the unit's command), the same commands
# without GCC's options that clang does not know, and without GCC's
# precompiled header (-include .../cmake_pch.hxx beside its .gch,
# which clang cannot read: each file then failed with an error of no line,
# unchecked). A file includes what it uses, so it is checked as it is.
tidy_database() {  # BUILD DB
  mkdir -p "$2"
  PYTHONPATH=$scripts python3 - "$1/compile_commands.json" "$2/compile_commands.json" <<'PY'
import json, shlex, sys
from compile_units import load
db = load(sys.argv[1])
def strip(args):
    out, skip = [], False
    for i, a in enumerate(args):
        if skip:
            skip = False
            continue
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            skip = True
            continue
        # GCC's own: the precompiled header's check, and the warning the test
        # programs' unity units leave out (clang knows neither, and -Werror
        # makes an unknown one an error; a file alone never draws the warning).
        if a in ("-Winvalid-pch", "-Wno-subobject-linkage"):
            continue
        out.append(a)
    return out
for e in db:
    if "arguments" in e:
        e["arguments"] = strip(e["arguments"])
    else:
        e["command"] = shlex.join(strip(shlex.split(e["command"])))
json.dump(db, open(sys.argv[2], "w"), indent=1)
PY
}

configure() {  # PRESET
  [[ -f build/$1/compile_commands.json ]] || cmake --preset "$1" >"$logs/configure-$1.log" 2>&1
}

# clang-tidy over FILES... with the compile database of BUILD, two at a time;
# one log per file in $logs/NAME/. A file that a run before found clean and
# that has not changed since (scripts/tidy_cache.py) is passed over, unless
# QRVL_LINT_CACHE=off.
run_tidy() {  # NAME BUILD EXTRA-ARGS-FILE FILES...
  local name=$1 build=$2 extra=$3
  shift 3
  local cache=$logs/cache/$name salt todo=() clean=() f log
  salt=$({ cat .clang-tidy "$extra"; clang-tidy --version; } | sha256sum | cut -d' ' -f1)
  [[ ${QRVL_LINT_CACHE:-on} == off ]] && rm -rf "$cache"
  mapfile -t todo < <(python3 "$scripts/tidy_cache.py" select "$cache" "$build" "$salt" "$@")
  rm -rf "${logs:?}/$name"
  mkdir -p "$logs/$name"
  local start=$SECONDS db=$logs/db/$name
  tidy_database "$build" "$db"
  ((${#todo[@]})) && printf '%s\0' "${todo[@]}" |
    TIDY_ROOT=$root TIDY_BUILD=$db TIDY_EXTRA=$extra TIDY_LOGS=$logs/$name \
    xargs -0 -P "$jobs" -n 1 bash -c '
      f=$1
      log=$TIDY_LOGS/$(printf "%s" "${f#"$TIDY_ROOT"/}" | tr / _).log
      mapfile -t extra <"$TIDY_EXTRA"
      clang-tidy -p "$TIDY_BUILD" --quiet "${extra[@]}" "$f" >"$log" 2>&1
      echo "$?" >"$log.rc"
    ' tidy
  for f in "${todo[@]}"; do
    log=$logs/$name/$(printf '%s' "${f#"$root"/}" | tr / _).log
    [[ $(cat "$log.rc" 2>/dev/null) == 0 ]] && ! grep -qE '(warning|error): ' "$log" && clean+=("$f")
  done
  ((${#clean[@]})) && python3 "$scripts/tidy_cache.py" record "$cache" "$build" "$salt" "${clean[@]}"
  echo "$name: $# files; $(($# - ${#todo[@]})) unchanged since a clean run, ${#todo[@]} checked in $((SECONDS - start)) s"
}

# The findings of a tidy pass, one line each ("file:line:col: check"), each
# once (a header is seen from many files).
findings() {  # NAME
  cat "$logs/$1"/*.log 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' |
    sed -nE 's/^([^ :]+):([0-9]+):([0-9]+): (warning|error): .*\[([^]]+)\]$/\1:\2:\3: \5/p' |
    sed -E 's/,-warnings-as-errors//' | sort -u
}

# Files whose tidy run did not go through: it failed without a finding at a
# line, or clang could not process the file at all (an error of no line, such
# as a compile option or an include it cannot take, with "Error while
# processing"), whatever its exit code.
broken_runs() {  # NAME
  local rc log text
  for rc in "$logs/$1"/*.rc; do
    [[ -e $rc ]] || continue
    log=${rc%.rc}
    text=$(sed 's/\x1b\[[0-9;]*m//g' "$log")
    if grep -qE '^(error: |Error while processing )' <<<"$text" ||
      { [[ $(cat "$rc") != 0 ]] && ! grep -qE '^[^ :]+:[0-9]+:[0-9]+: (warning|error): .*\[[a-z]' <<<"$text"; }; then
      echo "${log%.log}"
    fi
  done
}

# Prints the findings of tidy pass NAME and the files that did not parse;
# true when there are none.
judge() {  # NAME
  local found broken parse
  found=$(findings "$1")
  broken=$(broken_runs "$1")
  parse=$(printf '%s\n' "$found" | grep -E ': clang-diagnostic-error$')
  [[ -n $found ]] && printf '%s\n' "$found" | sed "s|^$root/|  |"
  [[ -n $broken ]] && printf '  did not run through: %s\n' $broken
  echo "$1: $(printf '%s' "$found" | grep -c .) findings, $(printf '%s' "$parse" | grep -c .) of them files that do not parse"
  [[ -z $found && -z $broken ]]
}

check_tidy_native() {
  configure native && configure fuzz || { echo "tidy-native: cannot configure the native and fuzz presets"; return 1; }
  local files=() fuzzers=() extra=$logs/tidy-native.args ok=0
  mapfile -t files < <(units build/native/compile_commands.json | grep -E "^$root/(core|tools)/")
  mapfile -t fuzzers < <(units build/fuzz/compile_commands.json | grep -E "^$root/fuzz/")
  : >"$extra"  # no extra arguments natively
  run_tidy tidy-native build/native "$extra" "${files[@]}"
  judge tidy-native || ok=1
  run_tidy tidy-fuzz build/fuzz "$extra" "${fuzzers[@]}"
  judge tidy-fuzz || ok=1
  return $ok
}

# mingw code for clang: the target, and the headers the build's compiler
# (x86_64-w64-mingw32-g++-posix) uses, in its order: libstdc++ of the
# posix-thread gcc (clang would take the host's or the win32-thread ones),
# clang's own built-in headers in place of gcc's, the mingw-w64 headers. Not
# the host's /usr/include.
mingw_args() {
  local gcc=/usr/lib/gcc/x86_64-w64-mingw32/12-posix dir
  printf '%s\n' --extra-arg-before=--target=x86_64-w64-mingw32 --extra-arg-before=-nostdinc
  # The COM exports (DllRegisterServer, ...) are defined with dllexport while
  # the system headers declare them without it: GCC, the build's compiler,
  # takes that; clang follows MSVC's rule and, with the build's -Werror, would
  # not compile the file at all.
  printf '%s\n' --extra-arg=-Wno-dll-attribute-on-redeclaration
  for dir in "$gcc/include/c++" "$gcc/include/c++/x86_64-w64-mingw32" "$gcc/include/c++/backward" \
    "$(clang -print-resource-dir)/include" /usr/x86_64-w64-mingw32/include; do
    printf '%s\n' "--extra-arg-before=-isystem$dir"
  done
}

check_tidy_win64() {
  configure native && configure win64 || { echo "tidy-win64: cannot configure the presets"; return 1; }
  local files=() extra=$logs/tidy-win64.args
  mapfile -t files < <(units build/win64/compile_commands.json --not-in build/native/compile_commands.json |
    grep -E "^$root/(win|library|starter|installer|components|tests|bench|tools|web)/")
  mingw_args >"$extra"
  run_tidy tidy-win64 build/win64 "$extra" "${files[@]}"
  judge tidy-win64
}

# Sourced (by the lint's own test), only the functions above are wanted.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

for c in "${checks[@]}"; do
  echo "== lint $c"
  case $c in
    format) check_format; result format $? ;;
    tidy-native) check_tidy_native; result tidy-native $? ;;
    tidy-win64) check_tidy_win64; result tidy-win64 $? ;;
    *) echo "lint: unknown check $c (format, tidy-native, tidy-win64)"; result "$c" 1 ;;
  esac
done
echo "lint: $passed passed, $failed failed"
((failed == 0))
