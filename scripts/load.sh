#!/usr/bin/env bash
# The full load run: four player simulators at once against one Start.exe under
# Wine, REQUESTS requests each (default 10000), every reply checked. Prints each
# simulator's figures and the throughput and slowest reply of the whole run,
# and the starter's own timing of every request it served.
#
#   scripts/load.sh [REQUESTS [SIMULATORS]]   (SIMULATORS default 4)
set -uo pipefail
cd "$(dirname "$0")/.."
requests=${1:-10000}
simulators=${2:-4}
cmake --preset win64 >/dev/null && cmake --build --preset win64 --target lexicon_gui_tests || exit 1
QRVL_LOAD_REQUESTS=$requests QRVL_LOAD_SIMULATORS=$simulators ctest --test-dir build/win64 -R '^StarterWorld.FourPlayersAtOnceGetEveryReplyRight$' -V \
  | grep -E 'load:|simulator [0-9]+:|starter|Failure|tests passed'
exit "${PIPESTATUS[0]}"
