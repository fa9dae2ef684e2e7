#!/usr/bin/env bash
# The inspector's command run as a publisher runs it, on a report made by our
# writer (sample_report) and on damaged copies: exit codes, the lines that
# matter, and the files it extracts.
#
#   inspector_cli_test.sh REPORT_INSPECTOR SAMPLE_REPORT
set -uo pipefail
source "$(dirname "$0")/../../cli_expect.sh"

inspector=${1:?report_inspector}
sample=${2:?sample_report}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report=$work/sample.qrvlrpt
"$sample" "$report" || { echo "sample_report failed"; exit 1; }

run() { "$inspector" "$@" 2>&1; }

crc() { python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(sys.argv[1].encode()))' "$1"; }

expect 0 'keys: "learner 7" and "course A"' \
  "  huis | house" \
  "  ex1: 2 files" \
  "    ex1_100000  12 bytes  CRC $(crc 'first result')  ok" \
  "    ex1_100001  13 bytes  CRC $(crc 'second result')  ok" \
  "summary: the report is sound" \
  -- "$report"
expect 0 "summary: the report is sound" -- --verify "$report"
if [[ $("$inspector" --verify "$report" | wc -l) != 2 ]]; then
  fail "--verify lists more than the report line and the summary"
fi

# Extraction, and the files it wrote.
out=$work/out
mkdir "$out"
expect 0 "extracted: \"ex1_100001\" (13 bytes) to $out/ex1_100001" -- --extract-all --to "$out" "$report"
if [[ $(cat "$out/ex1_100001") != "second result" || $(printf 'huis\thouse\r\nkat\tcat\r\n') != "$(cat "$out/rehearsal.txt")" ]]; then
  fail "the extracted files do not hold what was stored"
fi
expect 1 "not extracted: \"ex1_100000\": $out/ex1_100000 exists (--overwrite replaces it)" \
  -- --extract ex1_100000 --to "$out" "$report"
expect 0 "extracted: \"ex1_100000\" (12 bytes) to $out/ex1_100000" \
  -- --extract ex1_100000 --to "$out" --overwrite "$report"
expect 1 'not extracted: "nothing_100000": the report has no such entry' \
  -- --extract nothing_100000 --to "$out" "$report"
if ls "$out" | grep -q '\.part$'; then
  fail "a partial file was left behind"
fi

# Damaged copies: cut off (the directory is gone), the wrong password, no zip.
size=$(stat -c %s "$report")
head -c $((size - 150)) "$report" >"$work/cut.qrvlrpt"
expect 1 "keys: unknown (the end record with the comment is lost)" \
  "  huis | house" \
  "    ex1_100000  12 bytes  CRC $(crc 'first result')  ok" \
  -- "$work/cut.qrvlrpt"
mkdir "$work/rescued"
expect 1 "extracted: \"ex1_100001\" (13 bytes) to $work/rescued/ex1_100001" \
  "problem: the archive's end record is missing (cut off?), so its directory cannot be read; the entries were found by walking their headers" \
  -- --extract-all --to "$work/rescued" "$work/cut.qrvlrpt"
expect 1 "problem: no entry decrypts with the password: is it the right one?" -- --verify --password Tolvik_37 "$report"
printf 'not a report' >"$work/text.qrvlrpt"
expect 3 "report_inspector: $work/text.qrvlrpt is no report: not a zip archive" \
  -- "$work/text.qrvlrpt"
expect 3 "report_inspector: cannot read $work/missing.qrvlrpt" -- "$work/missing.qrvlrpt"

# The command line.
expect 2 "report_inspector: one report file is needed (see --help)" --
expect 2 "report_inspector: --extract and --extract-all need --to FOLDER (see --help)" -- --extract-all "$report"
expect 2 "report_inspector: --password needs a value (see --help)" -- "$report" --password
expect 2 "report_inspector: unknown option --verbose (see --help)" -- --verbose "$report"
expect 0 "Exit codes: 0 the report is sound (and every entry asked for was extracted);" -- --help

finish inspector_cli_test
