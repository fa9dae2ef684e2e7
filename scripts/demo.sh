#!/usr/bin/env bash
# The main job: set-up, build every preset, generate the demo course, run the
# starter on it under Wine (on Xvfb when there is no display) and save a
# screenshot of its window; then make the demo course's disc image, check it
# and preview it as a CD-ROM; last the teacher's class overview of a class
# of saved reports.
#
#   scripts/demo.sh                the whole demo
#   scripts/demo.sh --class-only   only the class overview, from the native
#                                  build (with build/demo/session.qrvlrpt when
#                                  an earlier whole run left it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The teacher's class overview: the demo session's own report and thirteen made
# by the starter's report writer (twelve learners, an earlier save of one of
# them, and one learner's copy cut off on its way), as one page, one table, and a screenshot
# of the page in headless Chromium.
class_overview_demo() {  # OUT
  local out=$1 class=$1/class code=0 profile
  rm -rf "$class"
  mkdir -p "$class"
  build/native/tools/class_overview/make_class_reports "$class" --demo
  if [[ -f $out/session.qrvlrpt ]]; then cp "$out/session.qrvlrpt" "$class/demo-session.qrvlrpt"; fi
  build/native/tools/class_overview/class_overview "$class" -o "$out/class-overview.html" \
    --csv "$out/class-overview.csv" --overwrite >"$out/class-overview.txt" 2>&1 || code=$?
  cat "$out/class-overview.txt"
  # 1: files were not counted, as the demo class means them to be.
  if ((code > 1)); then
    echo "demo: the class overview failed ($code)" >&2
    return 1
  fi
  profile=$(mktemp -d)
  chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
    --screenshot="$out/class-overview.png" --window-size=1400,2000 "file://$out/class-overview.html" >/dev/null 2>&1 || true
  rm -rf "$profile"
  if [[ ! -s $out/class-overview.png ]]; then
    echo "demo: no screenshot of the class overview" >&2
    return 1
  fi
  echo "demo: the class overview of $class: $out/class-overview.html, $out/class-overview.csv," \
    "screenshot $out/class-overview.png"
}

if [[ ${1:-} == --class-only ]]; then
  cmake --build --preset native --target class_overview make_class_reports >/dev/null
  mkdir -p build/demo
  class_overview_demo "$root/build/demo"
  exit
fi

bash scripts/setup.sh
bash scripts/build.sh

out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out"
python3 tools/make_demo_course.py "$out/course" --lexicon-builder build/native/tools/lexicon_builder/lexicon_builder \
  --web-player >/dev/null
cp build/win64/bin/Start.exe "$out/course/"
cp build/win32/bin/Start.exe "$out/Start-win32-release.exe"
cp build/win32/bin/QuorvelPlayerInstaller.exe "$out/QuorvelPlayerInstaller-win32-release.exe"

harness="$root/cmake/wine-harness.sh"
state="$out/wine"
"$harness" setup "$state" >/dev/null
cleanup() {
  "$harness" teardown "$state" >/dev/null 2>&1 || true
  "$harness" teardown "$out/wine-150" >/dev/null 2>&1 || true
}
trap cleanup EXIT
# shellcheck disable=SC1091
source "$state/harness.env"
export DISPLAY

# Saves window ID as FILE once READY... FILE holds: the first frames can
# still be blank or show the screen before. Tries for ten seconds.
shoot() {  # ID FILE READY...
  local id=$1 file=$2
  shift 2
  for _ in $(seq 1 50); do
    import -window "$id" "$file" 2>/dev/null || true
    "$@" "$file" && return 0
    sleep 0.2
  done
  return 0
}
more_colours_than() {  # N FILE
  (($(convert "$2" -format '%k' info: 2>/dev/null || echo 0) > $1))
}
# The pixel at X, Y is amber, as the practice item's pointer-over picture is.
amber_at() {  # X Y FILE
  local px r b
  px=$(convert "$3" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null || echo 0,0)
  r=${px%,*} b=${px#*,}
  ((r > 180 && b < 120))
}
practice_lit() { amber_at 68 316 "$1"; }  # FILE

# The program for .html pages: a stand-in that notes the page it was given,
# so that the web player can be opened below in headless Chromium.
cp build/win64/bin/fake_browser.exe "$out/fake_browser.exe"
"$harness" run "$state" reg add 'HKCR\.html' /ve /d QrvlDemo.Page /f >/dev/null 2>&1
"$harness" run "$state" reg add 'HKCR\QrvlDemo.Page\shell\open\command' /ve \
  /d "\"$(printf 'Z:%s' "$out/fake_browser.exe" | tr / '\\')\" \"%1\"" /f >/dev/null 2>&1
"$harness" run "$state" "$out/course/Start.exe" &
id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -n 1)
shoot "$id" "$out/start-screen.png" more_colours_than 16

# The menu: click the start area, then point at the practice item.
xdotool mousemove --window "$id" 460 295 click 1
xdotool mousemove --window "$id" 100 330
shoot "$id" "$out/menu-screen.png" practice_lit
# The same menu on a display at 150%: a prefix of its own whose LogPixels is
# 144, so everything is half as large again (the click and the pointer too).
# It gets a display of its own as well: on the first one, the search for the
# starter's window would find the starter already running there.
state150="$out/wine-150"
env -u DISPLAY "$harness" setup "$state150" --dpi 144 >/dev/null
(
  # shellcheck disable=SC1091
  source "$state150/harness.env"
  export DISPLAY
  "$harness" run "$state150" "$out/course/Start.exe" &
  id150=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -n 1)
  shoot "$id150" "$out/menu-screen-150.png" more_colours_than 16
  xdotool mousemove --window "$id150" 690 442 click 1
  xdotool mousemove --window "$id150" 150 495
  shoot "$id150" "$out/menu-screen-150.png" amber_at 103 475
)
"$harness" teardown "$state150" >/dev/null 2>&1 || true
# The player installer on the same machine state: its list of plug-in folders.
"$harness" run "$state" "$root/build/win64/bin/QuorvelPlayerInstaller.exe" &
iid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorvel Player Installation$' | head -n 1)
shoot "$iid" "$out/installer.png" more_colours_than 8
# A whole player session against the running starter, played by the player
# simulator: report, lookups, media with playback, rehearsal list, stores.
winpath() { printf 'Z:%s' "$(realpath "$1")" | tr / '\\'; }
esc() { winpath "$1" | sed 's/\\/\\\\/g'; }
result="$out/result.txt"
script=$(<tools/demo_session.txt)
written=$(esc "$result")
printf '%s\n' "${script//@RESULT@/"$written"}" >"$out/session.txt"
"$harness" run "$state" "$root/build/win64/bin/player_simulator.exe" --stats --find-timeout 20000 \
  --script "$(winpath "$out/session.txt")" --output "$(winpath "$out/session.log")" ||
  { cat "$out/session.log"; echo "demo: the player session failed" >&2; exit 1; }
archive=$(grep -o 'reply: [A-Za-z]:.*QRVL_REP' "$out/session.log" | tail -n 1 | sed -e 's/^reply: //' -e 's/\\\\/\\/g')
# C:\... is the prefix's drive_c.
unixpath="$state/prefix/drive_c/$(printf '%s' "${archive#?:\\}" | tr '\\' /)"
# The web player: practice from the menu (the course declares a web player,
# so the starter serves it and hands the browser its token redirect), then
# a lookup, the rehearsal list, the exercise and the report in headless
# Chromium. The page finds the report the session above opened and adds to it.
xdotool windowraise "$id"
xdotool mousemove --window "$id" 100 330 click 1
redirect=
for _ in $(seq 1 100); do
  redirect=$(grep -o '"[A-Za-z]:[^"]*~open[0-9a-f]*\.html"' "$out/fake_browser.exe.log" 2>/dev/null | tail -n 1 | tr -d '"' || true)
  [[ -n $redirect ]] && break
  sleep 0.2
done
[[ -n $redirect ]] || { echo "demo: the starter did not open the web player" >&2; exit 1; }
redirect_unix="$state/prefix/drive_c/$(printf '%s' "${redirect#?:\\}" | tr '\\' /)"
node web/tests/demo-player.mjs "$redirect_unix" "$out/web-player.png"
cp "$unixpath" "$out/session.qrvlrpt"
unzip -P Tolvik_38 -t "$out/session.qrvlrpt" | tail -n 1
unzip -Z1 "$out/session.qrvlrpt" | tr '\n' ' ' | sed 's/^/demo: the report holds: /'
echo
echo "demo: a player session against the starter: $out/session.log; its report: $out/session.qrvlrpt"
echo "demo: the web player after a lookup, the rehearsal list, the exercise and the report: $out/web-player.png"
# The disc validator on the demo course, as a publisher checks a disc.
build/native/tools/disc_validator/disc_validator --label QV_DEMO "$out/course" | tee "$out/validator.txt" | tail -n 1
echo "demo: the disc validator's findings on the demo course: $out/validator.txt"
class_overview_demo "$out"
# The demo disc: the course with the 32-bit release programs, labelled for a
# layout row of its own, checked as Windows will read it, and started from
# the image as a CD-ROM. Its time stamps are those of the last commit, so the
# same sources give the same image.
disc="$out/demo-disc.iso"
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1700000000)}
build/native/tools/disc_builder/disc_builder build/native/demo-course --label QV_SPAANS \
  --start build/win32/bin/Start.exe --installer build/win32/bin/QuorvelPlayerInstaller.exe \
  -o "$disc" --date "$epoch" >"$out/disc-builder.txt"
tail -n 2 "$out/disc-builder.txt"
build/native/tools/disc_validator/disc_validator "$disc" | tee "$out/disc-validator.txt" | tail -n 1
tools/disc_preview/disc_preview "$disc" --state "$out/preview-wine" --screenshot "$out/disc-start-screen.png"
echo "demo: the demo disc $disc ($(stat -c %s "$disc") bytes): the builder's output $out/disc-builder.txt," \
  "the validator's findings $out/disc-validator.txt, its start picture $out/disc-start-screen.png"
echo "demo: the player installer's window: $out/installer.png"
echo "demo: the menu with the practice item highlighted: $out/menu-screen.png"
echo "demo: the same at 150%: $out/menu-screen-150.png ($(identify -format '%wx%h' "$out/menu-screen-150.png"))"
echo "demo: the starter's window: $out/start-screen.png ($(identify -format '%wx%h' "$out/start-screen.png"))"
