#!/usr/bin/env bash
# Wine test harness: one private prefix per build folder, one persistent
# wineserver per test run, an Xvfb display when none is given, and the drives
# the starter meets on a user's machine (CD-ROMs with chosen labels, a hard disk).
#
#   wine-harness.sh setup    STATE [--dpi N]   create what is missing, start the services;
#       with --dpi the prefix's display is set to N dots per inch (96 is 100%)
#       before any program starts, and stays so for later setups of STATE
#   wine-harness.sh run      STATE exe [args...]   run a Windows program in it;
#       its exit code is the run's; with QRVL_HARNESS_PIDFILE=FILE set, Wine's
#       process id (the one its windows carry) is written to FILE
#   wine-harness.sh teardown STATE     stop the services of this run
#   wine-harness.sh disc     STATE LETTER LABEL FOLDER
#       puts FOLDER as a CD-ROM labelled LABEL into drive LETTER (a drive of
#       its own, beside the fixed ones), from the next setup on
#
# STATE is a folder of its own (the prefix lives in STATE/prefix).
set -euo pipefail

cmd=${1:?usage: wine-harness.sh setup|run|teardown STATE ...}
state=${2:?state folder}
shift 2
mkdir -p "$state"
state=$(cd "$state" && pwd)

WINE64=${QRVL_WINE64:-/usr/lib/wine/wine64}
WINESERVER=${QRVL_WINESERVER:-/usr/lib/wine/wineserver}
export WINEPREFIX="$state/prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
envfile="$state/harness.env"
discfile="$state/disc"
dpifile="$state/dpi"

# Drives every prefix gets: letter, type, label. The labels are chosen for the
# starter's tests: an accepted label in lower case (with a layout profile),
# an accepted label without a profile, a foreign disc, and a hard disk.
DRIVES=(
  "r cdrom qv_frans1"
  "s cdrom QV_DEMO"
  "t cdrom OTHERDISC"
  "h hd DATA"
)

log() { echo "wine-harness: $*" >&2; }

# A start that failed silently within this time is taken for Wine failing
# before the program ran (a program under test takes longer than this to
# start, print and end).
QUICK_DEATH_MS=2000

# True while process PID runs (a zombie has ended: its output is complete).
running() {  # PID
  local key value
  [[ -r /proc/$1/status ]] || return 1
  while read -r key value _; do
    [[ $key == State: ]] && { [[ $value != Z ]]; return; }
  done <"/proc/$1/status" 2>/dev/null
  return 1
}

# Copies FILE to stdout as it grows, until PID has ended and all is shown.
follow_output() {  # PID FILE
  local pid=$1 file=$2 shown=0 size alive=1
  while ((alive)); do
    running "$pid" || alive=0
    size=$(stat -c %s "$file" 2>/dev/null || echo "$shown")
    if ((size > shown)); then
      # head stops at the size read above; a tail with more to give then
      # ends on a closed pipe, which must not end the copier (set -e).
      tail -c +$((shown + 1)) "$file" | head -c $((size - shown)) || true
      shown=$size
    fi
    ((alive)) && sleep 0.1
  done
  return 0
}

start_display() {
  if [[ -n "${DISPLAY:-}" ]]; then
    echo "DISPLAY=$DISPLAY" >"$envfile"
    return
  fi
  # Xvfb picks a free display itself and writes its number: two harnesses
  # starting at once (this build's prefixes, or another build's) cannot both
  # take the same display and later stop each other's.
  local fdfile="$state/xvfb.display" pid _
  rm -f "$fdfile"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >"$state/xvfb.log" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 1 100); do
    [[ -s $fdfile ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -s $fdfile ]]; then
    printf 'DISPLAY=:%s\nXVFB_PID=%s\n' "$(tr -d '[:space:]' <"$fdfile")" "$pid" >"$envfile"
    return
  fi
  kill "$pid" 2>/dev/null || true
  log "could not start Xvfb"
  exit 1
}

load_env() {
  # shellcheck disable=SC1090
  [[ -f "$envfile" ]] && source "$envfile"
  export DISPLAY
}

make_prefix() {
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    log "creating prefix $WINEPREFIX"
    "$WINE64" wineboot -i >"$state/wineboot.log" 2>&1 </dev/null || true
    "$WINESERVER" -w
  fi
}

make_drives() {
  local reg="$state/drives.reg" spec letter kind label dir
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n' >"$reg"
  for spec in "${DRIVES[@]}"; do
    read -r letter kind label <<<"$spec"
    dir="$state/drives/$letter"
    mkdir -p "$dir"
    printf '%s\n' "$label" >"$dir/.windows-label"
    ln -sfn "$dir" "$WINEPREFIX/dosdevices/$letter:"
    if [[ $kind == cdrom ]]; then
      printf '"%s:"="cdrom"\n' "$letter" >>"$reg"
    else
      printf '"%s:"="hd"\n' "$letter" >>"$reg"
    fi
  done
  # A disc put in with the disc command: the folder itself is the drive.
  if [[ -f $discfile ]]; then
    { read -r letter; IFS= read -r label; IFS= read -r dir; } <"$discfile"
    printf '%s\n' "$label" >"$dir/.windows-label"
    ln -sfn "$dir" "$WINEPREFIX/dosdevices/$letter:"
    printf '"%s:"="cdrom"\n' "$letter" >>"$reg"
  fi
  # The display scale: Wine reads HKCU\Control Panel\Desktop\LogPixels when
  # its server starts and gives it to every program (GetDpiForWindow,
  # GetDeviceCaps LOGPIXELSY), so it is written before the server below.
  if [[ -f $dpifile ]]; then
    printf '\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$(<"$dpifile")" >>"$reg"
  fi
  # No window manager runs on the display: Wine places and activates the
  # windows itself. Left "managed", each window that hides waits two seconds
  # for a window manager to confirm it (winex11's wait_for_withdrawn_state).
  printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n' >>"$reg"
  "$WINE64" regedit /S "$reg" >/dev/null 2>&1 </dev/null
  # Drive types are read when the server starts.
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
}

# The desktop process (explorer.exe /desktop) for the whole run. Wine starts it
# for the first window of a session and ends it a second after the last other
# program on the desktop has ended. Started that way by a test, it keeps the
# test's error output open: CTest waits for that output to close, so a test that
# had passed ran into its timeout while the other job's programs kept the
# desktop alive. So it is started here with its output on /dev/null, beside a
# command interpreter that keeps it alive by reading a pipe that never brings a
# line (teardown's wineserver -k ends both).
start_desktop() {
  local fifo="$state/desktop-keeper" _
  rm -f "$fifo"
  mkfifo "$fifo"
  setsid "$WINE64" cmd.exe <>"$fifo" >/dev/null 2>&1 &
  setsid "$WINE64" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    desktop_running && return
    sleep 0.1
  done
  log "the desktop process did not start"
  exit 1
}

# Whether the desktop process of this prefix runs (other prefixes, of this
# build or of another, have their own).
desktop_running() {
  local pid
  for pid in $(pgrep -f 'explorer\.exe /desktop' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# Runs a Windows program and ends with its exit code.
#
# Its output goes through a file, shown as it grows until Wine has ended: a
# Windows program it started (and left running) inherits that file, not our
# caller's pipe, so CTest does not wait for it too. Wine runs as our child,
# not exec'd, so that a start that died before the program ran can be made
# again: a test program always prints something, and once in a few thousand
# starts on a loaded machine Wine ended within a moment with nothing printed
# and a failure. Such a start is made once more, with a note in the output.
# Wine is ended with us: on TERM, INT and HUP by the trap, and when we are
# killed outright by its parent-death signal. QRVL_HARNESS_PIDFILE, when set,
# receives Wine's process id for each start (the process whose windows carry
# it), for a caller that looks for the program's windows.
run_program() {
  local out wine status started elapsed_ms attempt
  out=$(mktemp "$state/run.XXXXXX")
  wine=
  # On a signal: Wine ended too, the output file removed, 128 + the signal.
  stop_run() {  # EXIT_CODE
    [[ -n $wine ]] && kill -TERM "$wine" 2>/dev/null
    rm -f "$out"
    exit "$1"
  }
  trap 'stop_run 143' TERM
  trap 'stop_run 130' INT
  trap 'stop_run 129' HUP
  for attempt in 1 2; do
    : >"$out"
    started=$(date +%s%N)
    # A background command's input would be /dev/null: give it ours.
    setpriv --pdeathsig TERM -- "$WINE64" "$@" <&0 >"$out" 2>&1 &
    wine=$!
    [[ -n ${QRVL_HARNESS_PIDFILE:-} ]] && printf '%s\n' "$wine" >"$QRVL_HARNESS_PIDFILE"
    follow_output "$wine" "$out"
    status=0
    wait "$wine" || status=$?
    wine=
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    # Not after a teardown: that ends every program of the run, windows that
    # print nothing among them, however soon after their start.
    if ((attempt == 1 && status != 0 && elapsed_ms < QUICK_DEATH_MS)) && [[ ! -s $out && -f $envfile ]]; then
      log "Wine ended after ${elapsed_ms} ms with exit code $status and no output at all," \
        "before the program ran: started once more"
      continue
    fi
    break
  done
  # The second start died the same way. (A program that ran a while and
  # printed nothing, or a window ended by the teardown, gets no note.)
  ((status == 0 || elapsed_ms >= QUICK_DEATH_MS)) || [[ -s $out || ! -f $envfile ]] ||
    log "no output at all from the program, exit code $status (WINEDEBUG=err+all shows Wine's own errors)"
  rm -f "$out"
  trap - TERM INT HUP
  return "$status"
}

case "$cmd" in
  setup)
    if [[ ${1:-} == --dpi ]]; then
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { log "--dpi takes a whole number, not ${2:-nothing}"; exit 2; }
      printf '%s\n' "$2" >"$dpifile"
    fi
    start_display
    load_env
    make_prefix
    make_drives
    "$WINESERVER" -p >/dev/null 2>&1 </dev/null
    start_desktop
    log "ready: prefix $WINEPREFIX, display $DISPLAY"
    ;;
  run)
    if [[ ! -f "$envfile" || ! -f "$WINEPREFIX/system.reg" ]]; then
      "$0" setup "$state"
    fi
    load_env
    run_program "$@"
    ;;
  disc)
    letter=${1:?drive letter}
    label=${2?volume label}
    dir=$(cd "${3:?folder}" && pwd)
    case "${letter,,}" in
      [a-z]) ;;
      *) log "a drive letter, not $letter"; exit 2 ;;
    esac
    for spec in "${DRIVES[@]}"; do
      [[ ${spec%% *} == "${letter,,}" ]] && { log "drive $letter is one of the fixed drives"; exit 2; }
    done
    printf '%s\n%s\n%s\n' "${letter,,}" "$label" "$dir" >"$discfile"
    ;;
  teardown)
    load_env || true
    # Gone before the programs are ended: a run whose program ends now
    # knows it was ended by the teardown, not that its start failed.
    rm -f "$envfile" "$state/desktop-keeper"
    "$WINESERVER" -k 2>/dev/null || true
    if [[ -n "${XVFB_PID:-}" ]]; then
      kill "$XVFB_PID" 2>/dev/null || true
    fi
    ;;
  *)
    log "unknown command $cmd"
    exit 2
    ;;
esac
