#!/usr/bin/env bash
# harvel-batch at a real terminal: a job that takes more than a second gets
# a progress line on standard error, which is erased before the file's own
# line, so the screen ends with the file's line and the summary only; the
# terminal's settings are never touched.
# Usage: batch_terminal_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
. "$source/tests/support/tmux.sh"
writer=
at_exit '[ -n "$writer" ] && kill $writer 2>/dev/null'

cp "$source/examples/staff.fld" "$work/"
# The example's letters above 127 are read as blanks, as harvel reads them;
# without them the file's line is its counts alone.
tr -d '\032' < "$source/examples/staff.dat" | tr '\200-\377' ' ' > "$work/records"
mkdir "$work/out"
mkfifo "$work/slow.dat"
# Part of the data, a pause of three seconds, the rest.
(cat "$work/records"; sleep 3; cat "$work/records") > "$work/slow.dat" &
writer=$!

term_open progress 80x24 "$work" "" "" "$build/FlagQuoted/harvel-batch" -f staff.fld -o out slow.dat
waitScreen '^harvel-batch: 0 of 1 done; slow\.dat [0-9]+ kB read$' && {
  expectEnd 0
  expectLine 1 "slow.dat: 14 records, 1757 bytes, finished -> out/slow.xtr"
  expectLine 2 "harvel-batch: 1 file: 1 finished; 14 records, 1757 bytes written"
  expectLine 3 ""
  mkdir "$work/alone"
  cat "$work/records" "$work/records" > "$work/alone/slow.dat"
  cp "$work/staff.fld" "$work/alone/slow.fld"
  (cd "$work/alone" && "$build/FlagQuoted/harvel" .dat .xtr .fld slow </dev/null >/dev/null 2>&1)
  expect_same_file "the output of the slow job" "$work/alone/slow.xtr" "$work/out/slow.xtr"
}
writer=

# A quick job shows no progress line at all.
term_open quick 80x24 "$work" "" "" "$build/FlagQuoted/harvel-batch" -f staff.fld -o out records
expectEnd 0
expectLine 1 "records: 7 records, 917 bytes, finished -> out/records.xtr"

summary
