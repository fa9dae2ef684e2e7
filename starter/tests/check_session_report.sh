#!/usr/bin/env bash
# The report that ClosingWorld.WholeSessionIsSavedAsAReport saved, read with
# Linux's unzip rather than our own zip code: every entry decrypts with the
# archive password and passes its CRC check, and the archive holds what the
# session stored.
#
#   check_session_report.sh REPORT.qrvlrpt
set -euo pipefail

report=${1:?usage: check_session_report.sh REPORT.qrvlrpt}
password=Tolvik_38
fail() {
  echo "check_session_report: $*" >&2
  exit 1
}

[[ -f $report ]] || fail "no report at $report"
unzip -P "$password" -t "$report"

entries=$(unzip -Z1 "$report" | sort | tr '\n' ' ')
[[ $entries == "ex1_100000 ex1_100001 rehearsal.txt " ]] || fail "entries: $entries"

entry() { unzip -P "$password" -p "$report" "$1"; }
[[ $(entry ex1_100000) == "first result" ]] || fail "ex1_100000 holds: $(entry ex1_100000)"
[[ $(entry ex1_100001) == "second result" ]] || fail "ex1_100001 holds: $(entry ex1_100001)"
expected_list=$(printf 'huis\thouse\r\nkat\tcat\r\n' | od -An -c)
[[ $(entry rehearsal.txt | od -An -c) == "$expected_list" ]] || fail "rehearsal.txt: $(entry rehearsal.txt | od -c)"

# The comment carries the two report keys, not encrypted.
comment=$(unzip -z "$report" | tail -n +2)
[[ $comment == $'learner 7\tcourse A' ]] || fail "comment: $comment"
echo "check_session_report: $report is a sound report archive"
