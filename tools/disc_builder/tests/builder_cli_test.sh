#!/usr/bin/env bash
# The disc builder as a publisher runs it, on the demo course with the real
# release programs, its images read back by tools that are not ours (isoinfo,
# blkid, 7z), and by the disc validator.
#
#   builder_cli_test.sh BUILDER VALIDATOR DEMO_COURSE RELEASE_BIN WIN64_START_EXE
#
# RELEASE_BIN holds the win32 preset's Start.exe and QuorvelPlayerInstaller.exe
# (build that preset first); WIN64_START_EXE is the 64-bit starter, which a
# disc must not carry. The versions the two programs carry come from the build
# (QRVL_STARTER_CARRIED_VERSION, QRVL_INSTALLER_CARRIED_VERSION).
set -uo pipefail
source "$(dirname "$0")/../../cli_expect.sh"

builder=${1:?builder}
validator=${2:?validator}
course=${3:?demo course}
release=${4:?release programs}
wide=${5:?64-bit Start.exe}
starter_version=${QRVL_STARTER_CARRIED_VERSION:?the version the starter carries}
installer_version=${QRVL_INSTALLER_CARRIED_VERSION:?the version the installer carries}
for f in "$release/Start.exe" "$release/QuorvelPlayerInstaller.exe" "$wide"; do
  [[ -f $f ]] || { echo "FAIL: $f is not built: build the win32 and win64 presets first"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$release/Start.exe
installer=$release/QuorvelPlayerInstaller.exe

# `expect` runs the builder, or the validator when the first word is validate_image.
run() {
  if [[ $1 == validate_image ]]; then
    shift
    "$validator" "$@" 2>&1
  else
    "$builder" "$@" 2>&1
  fi
}
# No image under the name, nor its temporary file.
no_image() {
  [[ ! -e $1 && ! -e $1.part ]] || fail "$1 or $1.part was left: $(ls -l "$1"* 2>&1)"
}

# --- Round trip: the image read back by independent tools.
expect 0 'info: the label "qv_frans2" is upper-cased to "QV_FRANS2"' \
  'info: the label "QV_FRANS2" selects layout profile row 4, title "Quorvel CD-Start"' \
  'info: time stamps: 20231114221320 UTC, from --date' \
  'info: \autorun.inf added: open=Start.exe, icon=Start.exe,0, label=Quorvel CD-Start' \
  'info: \Start.exe carries NPQRVL32.dll version "'"$starter_version"'" (resource 1)' \
  'info: \QuorvelPlayerInstaller.exe carries QuorvelActiveX.ocx version "'"$installer_version"'" (resource 2)' \
  'summary: 0 errors, 0 warnings: the disc is good' \
  -- "$course" --label qv_frans2 --start "$start" --installer "$installer" -o "$work/a.iso" --date 1700000000
out=$(run "$course" --label QV_FRANS2 --start "$start" --installer "$installer" -o "$work/a.iso" --date 1700000000 \
  --overwrite)
predicted=$(sed -n 's/^info: the image will be \([0-9]*\) bytes.*/\1/p' <<<"$out")
[[ $predicted == "$(stat -c %s "$work/a.iso")" ]] || fail "predicted size $predicted, written $(stat -c %s "$work/a.iso")"
[[ $out != *$'\r'* ]] || fail "a progress line without a terminal"

# Both volume ids: isoinfo shows the ISO 9660 one, blkid the Joliet one.
isoinfo -d -i "$work/a.iso" >"$work/isoinfo.txt"
grep -qx 'Volume id: QV_FRANS2' "$work/isoinfo.txt" || fail "isoinfo: $(cat "$work/isoinfo.txt")"
grep -q '^Joliet with UCS level' "$work/isoinfo.txt" || fail "no Joliet: $(cat "$work/isoinfo.txt")"
grep -qx 'NO Rock Ridge present' "$work/isoinfo.txt" || fail "Rock Ridge written: $(cat "$work/isoinfo.txt")"
blkid -p -o export "$work/a.iso" >"$work/blkid.txt"
grep -qx 'LABEL=QV_FRANS2' "$work/blkid.txt" || fail "blkid: $(cat "$work/blkid.txt")"
grep -qx 'VERSION=Joliet\\ Extension' "$work/blkid.txt" || fail "blkid: $(cat "$work/blkid.txt")"

# Every file byte for byte, under its long mixed-case name: what should be on
# the disc, against what 7z reads from it.
expected=$work/expected
cp -r "$course" "$expected"
cp "$start" "$expected/Start.exe"
cp "$installer" "$expected/QuorvelPlayerInstaller.exe"
printf '[autorun]\r\nopen=Start.exe\r\nicon=Start.exe,0\r\nlabel=Quorvel CD-Start\r\n' >"$expected/autorun.inf"
7z x -y -o"$work/by7z" "$work/a.iso" >"$work/7z.log" 2>&1 || fail "7z x: $(tail -n 5 "$work/7z.log")"
diff -r "$expected" "$work/by7z" >"$work/diff.txt" 2>&1 || fail "7z reads other files: $(head -n 20 "$work/diff.txt")"
[[ -f $work/by7z/UI/images/MainStart.jpg && -f $work/by7z/Lexicon/Lexicon.DBF ]] ||
  fail "the mixed-case names are not there: $(cd "$work/by7z" && find . | head)"
echo "ok: the image read back by isoinfo, blkid and 7z: $(find "$expected" -type f | wc -l) files alike"

expect 0 'info: ISO 9660 volume id "QV_FRANS2", Joliet volume id "QV_FRANS2"' \
  'info: a known product CD: layout profile row 4, title "Quorvel CD-Start"' \
  'info: \autorun.inf starts \Start.exe, a 32-bit Windows program' \
  'info: \Start.exe carries QuorvelActiveX.ocx version "'"$starter_version"'" (resource 2)' \
  'info: names: the image'"'"'s Joliet names, as Windows reads them' \
  'summary: 0 errors, 0 warnings: the disc is good' \
  -- validate_image "$work/a.iso"

# --- Reproducible: a copy of the course with new file times, the time from
# SOURCE_DATE_EPOCH: the same bytes. Another time: other bytes.
cp -r "$course" "$work/copy"
touch -d '2030-01-01' "$work/copy/help/help.html"
SOURCE_DATE_EPOCH=1700000000 "$builder" "$work/copy" --label QV_FRANS2 --start "$start" --installer "$installer" \
  -o "$work/b.iso" --quiet >/dev/null 2>&1
cmp -s "$work/a.iso" "$work/b.iso" && echo "ok: the same inputs give the same image" ||
  fail "the second image differs: $(cmp "$work/a.iso" "$work/b.iso")"
run "$course" --label QV_FRANS2 --start "$start" --installer "$installer" -o "$work/c.iso" --date 1700000001 \
  --quiet >/dev/null
cmp -s "$work/a.iso" "$work/c.iso" && fail "the time stamps did not change the image"

# --- Labels: without a layout row, unknown, and those Windows cannot show.
expect 0 'warning: the label "QV_DEMO" is accepted but has no layout row of its own: the disc gets the default layout profile row 0, title "Quorvel"' \
  'summary: 0 errors, 1 warning: the disc is good' \
  -- "$course" --label QV_DEMO --start "$start" -o "$work/demo.iso" --dry-run
no_image "$work/demo.iso"
expect 0 'warning: the label "OTHER_DISC" is not an accepted label: the starter takes the disc for an unknown disc, layout profile row 0, title "Quorvel"' \
  -- "$course" --label OTHER_DISC --start "$start" -o "$work/other.iso" --dry-run
expect 2 'disc_builder: the label "QV_FRANS1_SECOND_" has 17 characters: Windows shows at most 16' \
  -- "$course" --label QV_FRANS1_SECOND_ --start "$start" -o "$work/l.iso"
expect 2 'disc_builder: the label "QV FRANS" holds " ": a label is made of A to Z, 0 to 9 and "_"' \
  -- "$course" --label "QV FRANS" --start "$start" -o "$work/l.iso"
expect 2 'disc_builder: the label "QV-FRANS" holds "-": a label is made of A to Z, 0 to 9 and "_"' \
  -- "$course" --label QV-FRANS --start "$start" -o "$work/l.iso"
no_image "$work/l.iso"

# --- The programs: none, and a 64-bit one.
expect 3 "disc_builder: cannot read the starter $work/none.exe: there is no such file" \
  -- "$course" --label QV_FRANS2 --start "$work/none.exe" -o "$work/p.iso"
expect 1 'error: \Start.exe is a 64-bit x64 program, which 32-bit Windows cannot start: the disc needs the 32-bit release build' \
  'error: \autorun.inf starts \Start.exe, which is a 64-bit x64 program, which 32-bit Windows cannot start' \
  'disc_builder: no image written: the checks found errors (--force writes it all the same)' \
  -- "$course" --label QV_FRANS2 --start "$wide" -o "$work/p.iso"
no_image "$work/p.iso"

# --- A course the validator rejects: no image, unless forced; the validator
# then finds the same fault on the image.
bad=$work/bad
cp -r "$course" "$bad"
rm "$bad/UI/images/ME_Oefen.jpg"
expect 1 'error: required file \UI\images\ME_Oefen.jpg is missing' \
  "error: the starter refuses to start from this folder (\"File doesn't exist !\")" \
  'disc_builder: no image written: the checks found errors (--force writes it all the same)' \
  -- "$bad" --label QV_FRANS2 --start "$start" -o "$work/bad.iso"
no_image "$work/bad.iso"
expect 0 'disc_builder: --force: writing the image despite the errors' -- "$bad" --label QV_FRANS2 --start "$start" \
  -o "$work/bad.iso" --force
expect 1 'error: required file \UI\images\ME_Oefen.jpg is missing' -- validate_image "$work/bad.iso"

# A course with its own autorun file: checked and kept.
own=$work/own
cp -r "$course" "$own"
printf '[autorun]\r\nopen=Setup.exe\r\n' >"$own/autorun.inf"
expect 1 'info: the course'"'"'s own \autorun.inf is kept (checked below)' \
  'error: \autorun.inf starts \Setup.exe, which is not on the disc' \
  -- "$own" --label QV_FRANS2 --start "$start" -o "$work/own.iso"
printf '[AutoRun]\r\nOpen=START.EXE\r\nLabel=Our own\r\n' >"$own/AUTORUN.INF"
rm "$own/autorun.inf"
expect 0 'info: \autorun.inf: Explorer shows the disc as "Our own"' \
  -- "$own" --label QV_FRANS2 --start "$start" -o "$work/own.iso"
7z e -y -so "$work/own.iso" AUTORUN.INF 2>/dev/null | grep -q 'Label=Our own' || fail "the course's autorun file is not on the disc"

# Names Joliet would change: a warning before, and the names on the image.
names=$work/names
cp -r "$course" "$names"
long=a-very-long-name-for-a-page-of-the-course-that-goes-on-and-on-and-on.html
echo x >"$names/content/$long"
echo x >"$names/content/odd;name.html"
expect 0 "warning: \\content\\$long: Joliet keeps at most 64 characters of a name: links to it will not find it" \
  'warning: \content\odd;name.html: Joliet cannot hold ";" in a name (it writes "_"): links to it will not find it' \
  -- "$names" --label QV_FRANS2 --start "$start" -o "$work/names.iso"
isoinfo -J -f -i "$work/names.iso" | grep -qx '/content/odd_name.html' ||
  fail "isoinfo shows no /content/odd_name.html: $(isoinfo -J -f -i "$work/names.iso" | grep content/)"

# --- The output: inside the course (also through a link), existing.
ln -s "$bad" "$work/link-to-course"
expect 2 "disc_builder: the image $bad/sub/x.iso would lie inside the course folder" \
  -- "$bad" --label QV_FRANS2 --start "$start" -o "$bad/sub/x.iso"
expect 2 "disc_builder: the image $work/link-to-course/x.iso would lie inside the course folder" \
  -- "$bad" --label QV_FRANS2 --start "$start" -o "$work/link-to-course/x.iso"
expect 2 "disc_builder: the image $bad/x.iso would lie inside the course folder" \
  -- "$bad/" --label QV_FRANS2 --start "$start" -o "$bad/x.iso"
echo "not an image" >"$work/exists.iso"
expect 2 "disc_builder: $work/exists.iso exists (--overwrite replaces it)" \
  -- "$course" --label QV_FRANS2 --start "$start" -o "$work/exists.iso"
[[ $(cat "$work/exists.iso") == "not an image" ]] || fail "the existing file was changed"
expect 0 -- "$course" --label QV_FRANS2 --start "$start" -o "$work/exists.iso" --overwrite --quiet
cmp -s "$work/exists.iso" "$work/a.iso" && fail "--overwrite without the installer gave the same image as with it"
isoinfo -d -i "$work/exists.iso" | grep -qx 'Volume id: QV_FRANS2' || fail "--overwrite wrote no image"

# --- Size: sparse files stand for hundreds of MB of media.
big=$work/big
cp -r "$course" "$big"
truncate -s 690M "$big/content/media.bin"
out=$(run "$big" --label QV_FRANS2 --start "$start" -o "$work/big.iso" --dry-run)
[[ $? == 0 ]] || fail "--dry-run of a 700 MB disc: $out"
grep -qx 'disc_builder: --dry-run: no image written' <<<"$out" || fail "--dry-run: $out"
grep -q '^warning: the image of 72[0-9]* bytes (72[0-9.]* MB, 35[0-9]* sectors) does not fit on a 650 MB CD (333000 sectors): it needs a 700 MB disc$' <<<"$out" ||
  fail "no 650 MB warning: $out"
no_image "$work/big.iso"
truncate -s 710M "$big/content/media.bin"
out=$(run "$big" --label QV_FRANS2 --start "$start" -o "$work/big.iso")
[[ $? == 1 ]] || fail "a disc too large for a CD was written"
grep -q '^error: the image of [0-9]* bytes (.*) does not fit on a 700 MB CD (360000 sectors)$' <<<"$out" ||
  fail "no 700 MB error: $out"
no_image "$work/big.iso"

# --- Interrupted: a signal while xorriso writes leaves no image and no
# temporary file, and no xorriso behind.
truncate -s 600M "$big/content/media.bin"
for signal in TERM INT; do
  "$builder" "$big" --label QV_FRANS2 --start "$start" -o "$work/big.iso" --quiet >"$work/signal.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    size=$(stat -c %s "$work/big.iso.part" 2>/dev/null || echo 0)
    ((size > 20000000)) && break
    sleep 0.05
  done
  ((size > 20000000)) || fail "the writing was not seen ($signal): $(cat "$work/signal.log")"
  kill -s "$signal" "$pid"
  wait "$pid"
  rc=$?
  code=$((128 + $(kill -l "$signal")))
  [[ $rc == "$code" ]] || fail "SIG$signal: exit $rc, expected $code: $(cat "$work/signal.log")"
  grep -qx 'disc_builder: interrupted: no image written' "$work/signal.log" || fail "SIG$signal: $(cat "$work/signal.log")"
  no_image "$work/big.iso"
  # No process (the xorriso that wrote) still has the temporary file on its command line.
  for cmdline in /proc/[0-9]*/cmdline; do
    tr '\0' ' ' <"$cmdline" 2>/dev/null | grep -qF "$work/big.iso.part" && fail "still running after SIG$signal: $cmdline"
  done
  echo "ok: SIG$signal while writing: exit $rc, nothing left"
done

# --- On a terminal: a progress line while writing.
truncate -s 200M "$big/content/media.bin"
script -qec "$(printf '%q ' "$builder" "$big" --label QV_FRANS2 --start "$start" -o "$work/big.iso" --quiet)" \
  /dev/null >"$work/tty.log" 2>&1
grep -q $'\rdisc_builder: writing '"$work/big.iso"': *[0-9]*%' "$work/tty.log" &&
  grep -q 'disc_builder: wrote ' "$work/tty.log" && echo "ok: a progress line on a terminal" ||
  fail "no progress line: $(tr '\r' '\n' <"$work/tty.log" | tail -n 5)"
rm -f "$work/big.iso"

# --- Images the validator reads: one without Joliet names (ISO 9660 level 1),
# and files that are no image.
mkdir "$work/level1"
cp -r "$course/." "$work/level1/"
cp "$start" "$work/level1/Start.exe"
xorriso -no_rc -as mkisofs -o "$work/level1.iso" --norock -iso-level 1 -V QV_FRANS2 "$work/level1" >/dev/null 2>&1
expect 1 'warning: the image has no Joliet names: Windows reads its ISO 9660 names, in upper case and shortened' \
  'error: \UI\images\MainStart.jpg is on the disc only as \UI\IMAGES\MAINSTAR.JPG (ISO 9660 changed the name): the starter'"'"'s path does not find it' \
  'error: \autorun.inf is missing: Windows starts nothing when the disc is inserted' \
  -- validate_image "$work/level1.iso"
printf 'not a disc image\n' >"$work/not-a-disc.txt"
expect 3 "disc_validator: cannot read the disc image $work/not-a-disc.txt: it is not an ISO 9660 image (17 bytes, too short for one)" \
  -- validate_image "$work/not-a-disc.txt"
expect 2 'disc_validator: --label is for a folder: a disc image has its own label (see --help)' \
  -- validate_image --label QV_FRANS2 "$work/a.iso"

# --- The command line.
expect 2 'disc_builder: --label is missing (see --help)' -- "$course" --start "$start" -o "$work/x.iso"
expect 2 'disc_builder: --date needs seconds since 1970 (a whole number up to the year 2999) (see --help)' \
  -- "$course" --label QV_FRANS2 --start "$start" -o "$work/x.iso" --date yesterday
expect 0 'Exit codes: 0 the image is written (or, with --dry-run, would be); 1 the' -- --help

finish builder_cli_test
