#!/usr/bin/env bash
# The lint's verdict on clang-tidy's logs, and the compile database it gives
# clang-tidy, on small fixtures: a file clang could not process must fail the
# check even without a finding at a line (a GCC precompiled header made every
# test file end so, and the check passed them all unchecked).
set -uo pipefail
lint=${1:?usage: lint_judge_test.sh scripts/lint.sh}
# shellcheck source=/dev/null
repo=$(cd "$(dirname "$lint")/.." && pwd)
source "$lint" || { echo "FAIL: cannot source $lint"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
logs=$work/logs
root=$work
failures=0
expect() {  # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
fails() { ! "$@"; }

# One tidy pass's logs: file name, exit code, text.
mkdir -p logs/pass
put() { printf '%b' "$3" >"logs/pass/$1.log"; echo "$2" >"logs/pass/$1.log.rc"; }
put clean 0 ''
put finding 1 '/src/a.cpp:3:5: error: bad thing [bugprone-bad-thing,-warnings-as-errors]\n'
put pch 1 "error: file '/b/cmake_pch.hxx.gch' is not a valid precompiled PCH file [clang-diagnostic-error]\nError while processing /src/b.cpp.\n"
put silent 1 ''
put processed-rc0 0 'Error while processing /src/c.cpp.\n'
put coloured 1 '\e[1merror: \e[0munknown argument [clang-diagnostic-error]\n'

broken=$(broken_runs pass | xargs -n1 basename | sort | tr '\n' ' ')
expect "runs that did not go through: $broken" [ "$broken" == "coloured pch processed-rc0 silent " ]
found=$(findings pass)
expect "findings at a line: $found" [ "$found" == "/src/a.cpp:3:5: bugprone-bad-thing" ]
expect "the pass fails" fails judge pass
rm logs/pass/{pch,silent,processed-rc0,coloured}.*
expect "a finding alone still fails the pass" fails judge pass
rm logs/pass/finding.*
expect "a clean pass passes" judge pass

# The database for clang-tidy: GCC's precompiled header and the GCC-only
# options out, all else kept.
mkdir -p build db
cat >build/compile_commands.json <<'JSON'
[{"directory": "/b", "file": "/src/t.cpp", "command": "g++ -DX=1 -Winvalid-pch -Wno-subobject-linkage -include /b/x/cmake_pch.hxx -include /src/own.h -c /src/t.cpp"},
 {"directory": "/b", "file": "/src/u.cpp", "arguments": ["g++", "-include", "/b/y/cmake_pch.hxx", "-O2", "-c", "/src/u.cpp"]}]
JSON
tidy_database build db
got=$(python3 -c 'import json,sys; print("|".join(e.get("command") or " ".join(e["arguments"]) for e in json.load(open("db/compile_commands.json"))))')
expect "tidy's commands: $got" [ "$got" == "g++ -DX=1 -include /src/own.h -c /src/t.cpp|g++ -O2 -c /src/u.cpp" ]

# A unity unit in the build's database stands for each file it includes,
# with the unit's command.
mkdir -p ubuild/Unity udb
printf '#include "/src/a.cpp"\n#include "/src/b.cpp"\n' >ubuild/Unity/unity_0_cxx.cxx
cat >ubuild/compile_commands.json <<JSON
[{"directory": "/b", "file": "$work/ubuild/Unity/unity_0_cxx.cxx", "command": "g++ -DU -o u.o -c $work/ubuild/Unity/unity_0_cxx.cxx"},
 {"directory": "/b", "file": "/src/c.cpp", "command": "g++ -c /src/c.cpp"}]
JSON
tidy_database ubuild udb
got=$(python3 -c 'import json; print("|".join(e["file"] + ": " + e["command"] for e in json.load(open("udb/compile_commands.json"))))')
expect "a unity unit's files: $got" [ "$got" == "/src/a.cpp: g++ -DU -o u.o -c /src/a.cpp|/src/b.cpp: g++ -DU -o u.o -c /src/b.cpp|/src/c.cpp: g++ -c /src/c.cpp" ]
got=$(units ubuild/compile_commands.json | tr '\n' ' ')
expect "the units to check: $got" [ "$got" == "/src/a.cpp /src/b.cpp /src/c.cpp " ]

# The project's checks on moved-from objects: a use after a move in one
# branch, after a move in a loop, and none after a reassignment.
cat >moves.cpp <<'CPP'
#include <string>
#include <utility>
void Take(std::string s);
int InABranch(bool b) {
  std::string s = "x";
  if (b) Take(std::move(s));
  return static_cast<int>(s.size());
}
void InALoop() {
  std::string s = "y";
  for (int i = 0; i < 2; ++i) Take(std::move(s));
}
int Reassigned() {
  std::string s = "z";
  Take(std::move(s));
  s = "again";
  return static_cast<int>(s.size());
}
CPP
moves=$(clang-tidy --config-file="$repo/.clang-tidy" --quiet moves.cpp -- -std=c++20 2>&1 |
  sed -nE 's/^[^:]*moves\.cpp:([0-9]+):[0-9]+: (warning|error): .*\[bugprone-use-after-move.*/\1/p' | sort -n | tr '\n' ' ')
expect "uses after a move found at lines: $moves" [ "$moves" == "7 11 " ]

((failures == 0)) && echo "lint_judge: passed" || echo "lint_judge: $failures failed"
((failures == 0))
