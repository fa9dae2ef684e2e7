#!/usr/bin/env bash
# The validator's command run as a publisher runs it: its exit codes and the
# lines that matter, on the demo course and on damaged copies of it.
#
#   validator_cli_test.sh native VALIDATOR DEMO_COURSE TESTONLY_COURSE
#   validator_cli_test.sh wine VALIDATOR.exe DEMO_COURSE HARNESS WINE_STATE
#
# Under Wine the course is given as a Z: path, and a copy on the harness's
# CD-ROM drive r: (labelled qv_frans1) shows the label read from the volume.
set -uo pipefail
source "$(dirname "$0")/../../cli_expect.sh"

mode=${1:?usage: see the head of this script}
validator=${2:?validator}
course=${3:?demo course}
work=$(mktemp -d)
trap 'rm -rf "$work" ${cdcopy:+"$cdcopy"}' EXIT

if [[ $mode == wine ]]; then
  harness=${4:?harness}
  state=${5:?wine state}
  run() { "$harness" run "$state" "$validator" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
  where() { printf 'Z:%s' "$1"; }
else
  testonly=${4:?test-only course}
  run() { "$validator" "$@" 2>&1; }
  where() { printf '%s' "$1"; }
fi

expect 0 "info: all eleven required files are present" \
  'info: \UI\images\Main.jpg: 640x480' \
  "summary: 0 errors, 0 warnings: the disc is good" \
  -- "$(where "$course")"

if [[ $mode == wine ]]; then
  expect 0 'info: pictures: decoded with the Windows Imaging Component, as the starter decodes them' \
    -- "$(where "$course")"
  # On the CD-ROM drive r:, whose label picks layout row 3.
  cdcopy="$state/drives/r/disc-validator-test-$$"
  cp -r "$course" "$cdcopy"
  expect 0 'info: volume label "qv_frans1" (the volume R:\)' \
    'info: a known product CD: layout profile row 3, title "Quorvel CD-Start"' \
    -- "r:\\disc-validator-test-$$"
  expect 0 'info: a known product CD: layout profile row 5, title "Quorvel Espanol"' \
    -- --label QV_SPAANS "r:\\disc-validator-test-$$"
else
  expect 0 "info: a known product CD: layout profile row 3, title \"Quorvel CD-Start\"" \
    -- --label QV_FRANS1 "$course"
  expect 0 'warning: \Lexicon\Lexicon.DBF holds no records: every lookup answers "*"' \
    'info: the practice start page \content\oefen\start.html is missing: the course is test-only (the start area opens the test part directly)' \
    "summary: 0 errors, 1 warning: the disc is good" \
    -- "$testonly"
fi

# Damaged copies.
damaged=$work/damaged
cp -r "$course" "$damaged"
rm "$damaged/UI/images/ME_Oefen.jpg"
head -c 2000 "$course/UI/images/Main.jpg" >"$damaged/UI/images/Main.jpg"
expect 1 'error: required file \UI\images\ME_Oefen.jpg is missing' \
  "error: the starter refuses to start from this folder (\"File doesn't exist !\")" \
  "summary: 3 errors, 0 warnings: the starter will not start from this folder" \
  -- --quiet "$(where "$damaged")"
cp "$course/UI/images/ME_Oefen.jpg" "$damaged/UI/images/"
cp "$course/UI/images/Main.jpg" "$damaged/UI/images/"
head -n 16 "$course/UI/texts/UI.txt" >"$damaged/UI/texts/UI.txt"
expect 1 'error: \UI\texts\UI.txt ends before line 17: lines 16 to 17 will be empty (16: the yes button of the confirmation dialog; 17: the no button of the confirmation dialog)' \
  "summary: 1 error, 0 warnings: the disc is not good" \
  -- --quiet "$(where "$damaged")"

# A PNG picture under a JPEG name: Windows' decoder reads it, so it is only a
# warning there; without a decoder it is no JPEG and so an error.
cp "$course/UI/texts/UI.txt" "$damaged/UI/texts/"
convert "$course/about/about.jpg" "png:$damaged/about/about.jpg"
if [[ $mode == wine ]]; then
  expect 0 'warning: \about\about.jpg decodes, but the file holds a PNG picture, not JPEG' \
    -- --quiet "$(where "$damaged")"
else
  expect 1 'error: \about\about.jpg is not a sound JPEG picture: the file holds a PNG picture, not JPEG' \
    -- --quiet "$(where "$damaged")"
fi

# The command line.
expect 2 "disc_validator: the folder or drive to check is missing (see --help)" --
expect 2 "disc_validator: unknown option --labels (see --help)" -- --labels x "$(where "$course")"
expect 2 "disc_validator: --label needs the label (see --help)" -- "$(where "$course")" --label
expect 0 "Exit codes: 0 the disc is good (no errors); 1 it is not; 2 wrong command" -- --help
if [[ $mode == wine ]]; then
  expect 3 -- "$(where "$work/no-such-folder")"
else
  expect 3 "disc_validator: cannot read $work/no-such-folder: there is no such folder" -- "$work/no-such-folder"
fi

finish validator_cli_test
