#!/usr/bin/env bash
# disc_preview on images of the demo course labelled for two layout rows and
# for an unknown disc: the preview starts the starter from the image as a
# CD-ROM, the starter takes the row's title, the screenshot is the start
# picture, and (driven by a Windows test program while the starter runs) a
# click at the row's start spot shows the menu.
#
#   preview_test.sh BUILDER PREVIEW DEMO_COURSE RELEASE_START WIN64_START GUI_TEST HARNESS STATE NO_WINDOW_EXE
set -uo pipefail
source "$(dirname "$0")/../../cli_expect.sh"

builder=${1:?disc builder} preview=${2:?disc_preview} course=${3:?demo course} release=${4:?32-bit Start.exe}
wide=${5:?64-bit Start.exe} guitest=${6:?gui test} harness=${7:?harness} state=${8:?wine state}
nowindow=${9:?a 64-bit program that ends at once without a window}
for f in "$builder" "$release"; do
  [[ -f $f ]] || { echo "FAIL: $f is not built: build the native and win32 presets first"; exit 1; }
done
work=$(mktemp -d)
disc=""
cleanup() {
  "$harness" teardown "$state" >/dev/null 2>&1 || true
  [[ -n $disc ]] && { chmod -R u+w "$(dirname "$disc")"; rm -rf "$(dirname "$disc")"; }
  rm -rf "$work"
}
trap cleanup EXIT
run() { "$preview" "$@" 2>&1; }

# label, title, a point of the row's start spot, a point outside it that lies
# in another row's start spot.
cases=(
  "QV_FRANS2|Quorvel CD-Start|460 292|340 280"
  "QV_SPAANS|Quorvel Espanol|470 305|350 290"
  "OTHER_DISC|Quorvel|460 280|590 300"
)
for c in "${cases[@]}"; do
  IFS='|' read -r label title startspot inert <<<"$c"
  image="$work/$label.iso"
  "$builder" "$course" --label "$label" --start "$release" -o "$image" --date 1700000000 --quiet >"$work/build.log" 2>&1 ||
    { fail "$label: the image was not built: $(cat "$work/build.log")"; continue; }
  shot="$work/$label.png"
  out=$(run "$image" --start "$wide" --state "$state" --screenshot "$shot" --keep-running)
  rc=$?
  echo "$out"
  disc=$(sed -n 's/^disc: //p' <<<"$out")
  [[ $rc == 0 ]] || fail "$label: disc_preview exited $rc"
  for line in "disc_preview: disc image $image, volume label \"$label\", as CD-ROM drive D:" \
    "disc_preview: the starter's window: \"$title\" (640x480)" "disc_preview: the start picture: $shot"; do
    grep -qxF -- "$line" <<<"$out" || fail "$label: no line: $line"
  done
  grep -q '^disc_preview: this machine cannot run 32-bit programs: .* the 64-bit build .* starts in its place' <<<"$out" ||
    fail "$label: the preview does not say that the 64-bit build stands in"
  # The screenshot is the start picture (another decoder than Wine's: a
  # small tolerance).
  differ=$(compare -metric AE -fuzz 3% "$shot" "$course/UI/images/MainStart.jpg" null: 2>&1 || true)
  [[ $differ =~ ^[0-9]+$ ]] && ((differ < 3000)) || fail "$label: the screenshot is not the start picture ($differ pixels differ)"
  if [[ -n $disc ]]; then
    read -r sx sy <<<"$startspot"
    read -r ix iy <<<"$inert"
    QRVL_PREVIEW_DRIVE=d: QRVL_PREVIEW_TITLE=$title QRVL_PREVIEW_START_X=$sx QRVL_PREVIEW_START_Y=$sy \
      QRVL_PREVIEW_INERT_X=$ix QRVL_PREVIEW_INERT_Y=$iy \
      "$harness" run "$state" "$guitest" >"$work/gui.log" 2>&1 ||
      fail "$label: the running starter: $(tr -d '\r' <"$work/gui.log" | grep -v '^\[ *\(RUN\|OK\) ')"
    grep -q '\[  PASSED  \] 1 test' "$work/gui.log" && echo "ok: $label: \"$title\", its start spot opens the menu"
  else
    fail "$label: the preview did not say where the disc is"
  fi
  "$harness" teardown "$state" >/dev/null 2>&1
  [[ -n $disc ]] && { chmod -R u+w "$(dirname "$disc")"; rm -rf "$(dirname "$disc")"; }
  disc=""
done

# A damaged disc: the starter does not find its content beside it and asks
# for the CD-ROM drive; the preview reports that window, not a start picture.
mkdir "$work/bad"
cp -r "$course/." "$work/bad/"
rm "$work/bad/help/help.html"
"$builder" "$work/bad" --label QV_FRANS2 --start "$release" -o "$work/bad.iso" --force --quiet >/dev/null 2>&1
out=$(run "$work/bad.iso" --start "$wide" --state "$state" --screenshot "$work/bad.png")
rc=$?
if [[ $rc == 1 ]] && grep -q "^disc_preview: the starter's window: \"Select...\" ([0-9]*x[0-9]*)$" <<<"$out" &&
  grep -q '^disc_preview: that is no start picture' <<<"$out"; then
  echo "ok: a disc without its help page: $(grep "window" <<<"$out")"
else
  fail "a disc without its help page: disc_preview exited $rc: $out"
fi

# A starter that ends at once without a window (here the player simulator,
# which has nothing to do): the preview says so at once, with the program's
# exit code and its last output, rather than waiting out its time limit.
out=$(run "$work/QV_SPAANS.iso" --start "$nowindow" --state "$state" --screenshot "$work/none.png")
rc=$?
if [[ $rc == 1 ]] && grep -q '^disc_preview: the starter ended (exit code [1-9][0-9]*) without showing a window$' <<<"$out" &&
  grep -q '^  player_simulator: nothing to do' <<<"$out"; then
  echo "ok: a starter that ends without a window: $(grep 'ended' <<<"$out")"
else
  fail "a starter that ends without a window: disc_preview exited $rc: $out"
fi

finish preview_test
