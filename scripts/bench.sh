#!/usr/bin/env bash
# The benchmarks: built for win64, run under 64-bit Wine in a private prefix
# (build/bench-wine/prefix, on Xvfb when there is no display). Each prints its
# figures measured side by side in one run.
#
#   scripts/bench.sh [lexicon|startup|report|memo|image|class|web|webplayer|all]   (default all)
#
#   lexicon  lexicon_bench: the starter's "T" and "M" lookups of an absent word
#            in a 100,000-record table against reading the table file with
#            ReadFile; checks the replies against a plain scan and the whole-file
#            lookup (fails on a mismatch); the working set during "M" lookups
#            with a 200 MB memo file, streamed and whole-file
#   startup  startup_bench: Start.exe on the demo course to its first painted
#            window against a minimal window program (15 runs each), and where
#            the time goes (component check, registration tool, pictures, pause)
#   report   report_store_bench: a store into a report archive of 1,000 entries
#            against one into an archive of 10 (median of 40 stores each), with
#            the flush and the rename of every store timed apart
#   memo     memo_check_bench: the disc validator's lexicon check on 20,000
#            records against 10,000, for the memo layouts that once made it
#            quadratic (ratio about 2 when linear)
#   image    disc_image_bench.py (native, no Wine): the disc validator on the
#            demo course's image against the course as a folder (median of 15
#            runs each, ratio; goal at most 1.5), and on an image of 100,000
#            files (seconds and peak memory)
#   class    bench/class_overview_bench.py (native, no Wine): the class overview
#            of 1,000 reports against report_inspector --verify over the same
#            files, files per second, peak memory for 1,000 and 10,000 reports
#            (the classes are made once in build/bench-class)
#   web      web_bench: a Start.exe serving a course with a web player (started
#            by web_player_world): "T" over HTTP keep-alive against WM_COPYDATA,
#            4 HTTP clients x 10,000 mixed requests (lost, p50/p99/max per kind),
#            a 100 MB file whole and by ranges (memory growth, time per MB);
#            QRVL_WEB_BENCH_PART="lookup", "load N" or "media" runs one part
#   webplayer web_player_bench.mjs: the demo course's web player in headless
#            Chromium against Start.exe, navigation start to the first
#            lookup's texts on screen, against a static page of the same
#            server showing a fixed text (medians of 15 runs each, ratio)
#
# QRVL_BENCH_BUILD names another build folder for the win64 preset (default
# build/win64). Only the benchmarks and what they run are built.
set -uo pipefail
cd "$(dirname "$0")/.."

which=${1:-all}
case "$which" in
  lexicon | startup | report | memo | image | class | web | webplayer | all) ;;
  *) echo "usage: scripts/bench.sh [lexicon|startup|report|memo|image|class|web|webplayer|all]" >&2; exit 2 ;;
esac

want() { [[ $which == all || $which == "$1" ]]; }

# The native benchmarks run before anything of Wine.
image_status=0
if want image; then
  echo "== build native: disc_validator demo_course"
  { cmake --preset native >/dev/null && cmake --build --preset native --target disc_validator demo_course; } || exit 1
  echo "== disc_image_bench"
  python3 bench/disc_image_bench.py build/native/tools/disc_validator/disc_validator build/native/demo-course ||
    image_status=1
  [[ $which == image ]] && exit $image_status
fi
class_status=0
if want class; then
  echo "== class_overview_bench (native)"
  cmake --preset native >/dev/null &&
    cmake --build --preset native --target class_overview make_class_reports report_inspector >/dev/null &&
    python3 bench/class_overview_bench.py build/native build/bench-class || class_status=1
  [[ $which == class ]] && exit $class_status
fi
build=${QRVL_BENCH_BUILD:-build/win64}
state=build/bench-wine
harness=cmake/wine-harness.sh

targets=()
want lexicon && targets+=(lexicon_bench)
want startup && targets+=(startup_bench minimal_window Start demo_course)
want report && targets+=(report_store_bench)
want memo && targets+=(memo_check_bench)
want web && targets+=(web_bench web_player_world Start fake_browser demo_course)
want webplayer && targets+=(web_player_gui_tests Start fake_browser demo_course_web)
echo "== build win64 ($build): ${targets[*]}"
cmake --preset win64 -B "$build" >/dev/null && cmake --build "$build" --target "${targets[@]}" || exit 1

# A Unix path as Wine sees it: drive Z: is the root.
winpath() { printf 'Z:%s' "$(realpath "$1")" | tr / '\\'; }

"$harness" setup "$state" || exit 1
trap '"$harness" teardown "$state"' EXIT

status=0
((class_status == 0)) || status=1
if want lexicon; then
  echo "== lexicon_bench"
  "$harness" run "$state" "$build/bin/lexicon_bench.exe" || status=1
fi
if want startup; then
  echo "== startup_bench"
  course=$state/course
  rm -rf "$course"
  # Start.exe without the debug sections of this build, as the release build
  # ships it: Wine reads every section of a program at its start, and the
  # 13 MB of debug sections would be timed as if users paid for them.
  cp -r "$build/demo-course" "$course" &&
    x86_64-w64-mingw32-strip --strip-debug -o "$course/Start.exe" "$build/bin/Start.exe" || exit 1
  "$harness" run "$state" "$build/bin/startup_bench.exe" "$(winpath "$course/Start.exe")" \
    "$(winpath "$build/bin/minimal_window.exe")" 15 || status=1
fi
if want report; then
  echo "== report_store_bench"
  "$harness" run "$state" "$build/bin/report_store_bench.exe" || status=1
fi
if want memo; then
  echo "== memo_check_bench"
  "$harness" run "$state" "$build/bin/memo_check_bench.exe" || status=1
fi
if want web; then
  echo "== web_bench"
  work=$state/web
  rm -rf "$work" && mkdir -p "$work"
  QRVL_START_EXE=$build/bin/Start.exe QRVL_DEMO_COURSE=$build/demo-course QRVL_FAKE_BROWSER=$build/bin/fake_browser.exe \
    "$harness" run "$state" "$build/starter/tests/web_player_world.exe" "$(winpath "$work")" &
  world=$!
  for _ in $(seq 1 600); do
    [[ -f $work/ready.txt ]] && break
    kill -0 "$world" 2>/dev/null || break
    sleep 0.2
  done
  if [[ -f $work/ready.txt ]]; then
    "$harness" run "$state" "$build/bin/web_bench.exe" "$(winpath "$work/ready.txt")" ${QRVL_WEB_BENCH_PART:-} || status=1
  else
    echo "web_bench: the starter did not open the course"
    status=1
  fi
  touch "$work/done.txt"
  wait "$world" || status=1
fi
if want webplayer; then
  echo "== web_player_bench"
  QRVL_START_EXE=$(realpath "$build/bin/Start.exe") QRVL_FAKE_BROWSER=$(realpath "$build/bin/fake_browser.exe") \
    QRVL_DEMO_COURSE_WEB=$(realpath "$build/demo-course-web") \
    node bench/web_player_bench.mjs --harness "$harness" --state "$state" \
    --starter-side "$build/bin/web_player_gui_tests.exe" || status=1
fi
((image_status == 0)) || status=1
exit $status
