#!/usr/bin/env bash
# The Windows report inspector under Wine, on the report that the starter's
# whole-session test saved: it lists the keys and results, verifies the
# report, extracts entries as Linux's unzip reads them, and fails a cut-off
# copy.
#
#   inspector_wine_test.sh REPORT_INSPECTOR.exe REPORT HARNESS STATE
set -uo pipefail
exe=$1 report=$2 harness=$3 state=$4
source "$(dirname "$0")/../../cli_expect.sh"

winpath() { printf 'Z:%s' "$(realpath "$1")" | tr / '\\'; }
run() { "$harness" run "$state" "$exe" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect 0 'keys: "learner 7" and "course A"' "summary: the report is sound" -- "$(winpath "$report")"
expect 0 "summary: the report is sound" -- --verify "$(winpath "$report")"
expect 0 -- --extract-all --to "$(winpath "$work")" "$(winpath "$report")"
for entry in rehearsal.txt ex1_100000 ex1_100001; do
  cmp -s "$work/$entry" <(unzip -P Tolvik_38 -p "$report" "$entry") || fail "$entry differs from what unzip reads"
done
head -c 300 "$report" >"$work/cut.qrvlrpt"
expect 1 -- --verify "$(winpath "$work/cut.qrvlrpt")"
finish report_inspector_wine
