#!/usr/bin/env bash
# One big data file with -j 4 runs in pieces on four threads, and gives what
# -j 1 gives: the same output in every form and edition, the same line for
# the file and the same summary. A read error and a full disk (the file
# size limit) keep, as with one thread, the start of the whole output as
# the partial output with its records counted; an end signal leaves no
# temporary file and the earlier output as it was.
#
# Usage: batch_big_file_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/support/checks.sh"
start_test "$1" "$2"
cd "$work" || exit 1
need python3 "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch"
# The faults of reads come from a preloaded library, which a sanitizer
# build cannot take: its runtime must be the first library loaded.
faulty="$build/tests/faulty_reads.so"
[ "$sanitized" = yes ] && faulty=/nonexistent

# 40 MB, past the size from which a file runs in pieces: records of three
# lines ended by CR LF, LF, CR or runs of LF, some lines past 255 bytes.
python3 - <<'EOF'
import random
rng = random.Random(25)
ends = [b'\r\n'] * 6 + [b'\n', b'\r', b'\r\n\n\n', b'\n\n']
lines = []
size = 0
while size < 40 * 1000 * 1000:
    width = rng.choice([30, 60, 90, 300])
    line = bytes(rng.choice(b'ABCDEFGHIJ 0123456789,"') for _ in range(width)) + rng.choice(ends)
    lines.append(line)
    size += len(line)
open('big.dat', 'wb').write(b''.join(lines))
EOF
printf '4,.dat,.xtr\r\n1,1,12,0,3,0,1\r\n2,5,20,0,0,0,0\r\n3,2,8,0,3,0,1\r\n3,40,6,0,1,0,0\r\n' >l.fld

# The run's report, but for the folder the output went to.
said() { sed 's#-> [a-z]*/#-> #' "$1"; }

for edition in FlagQuoted AutoQuoted; do
  for options in "" "--line-ends cr" "--csv" "--csv --trim --no-header" "--jsonl"; do
    case="$edition $options"
    rm -rf one four && mkdir one four
    # shellcheck disable=SC2086
    "$build/$edition/harvel-batch" -f l.fld -o one -j 1 $options big.dat 2>one.report
    expect_eq "$case: -j 1 status" 0 $?
    # shellcheck disable=SC2086
    "$build/$edition/harvel-batch" -f l.fld -o four -j 4 $options big.dat 2>four.report
    expect_eq "$case: -j 4 status" 0 $?
    output=$(ls one)
    expect_same_file "$case: the output" "one/$output" "four/$output"
    expect_eq "$case: the report" "$(said one.report)" "$(said four.report)"
  done
done
case=""

# Bytes above 127 found by --encoding auto: a few (read as blanks, with the
# note that names their likely code page), or UTF-8 (read by characters).
python3 -c "
data = open('big.dat', 'rb').read()
open('latin.dat', 'wb').write(data[:30000000] + b'caf\xe9' + data[30000000:])
open('utf8.dat', 'wb').write(data[:30000000] + b'caf\xc3\xa9' + data[30000000:])"
for data in latin.dat utf8.dat; do
  rm -rf one four && mkdir one four
  "$build/FlagQuoted/harvel-batch" -f l.fld -o one -j 1 $data 2>one.report
  "$build/FlagQuoted/harvel-batch" -f l.fld -o four -j 4 $data 2>four.report
  expect_same_file "$data: the output" "one/${data%.dat}.xtr" "four/${data%.dat}.xtr"
  expect_eq "$data: the report" "$(said one.report)" "$(said four.report)"
done
rm -f latin.dat utf8.dat

# The records of a partial output (one line of output each), and whether it
# is the start of the whole output, in one/.
records_in() { tr -cd '\n' <"$1" | wc -c; }
is_start_of_whole() { cmp -s -n "$(stat -c %s "$1")" "$1" one/big.xtr; }

# A bad byte part way, half a MiB after the start of a nominal piece (the
# encoding not scanned first, so the scan does not meet it): met by the
# count of the lines, with records of three lines, and by a piece's
# reading alone with records of one.
printf '2,.dat,.xtr\r\n1,1,12,0,3,0,1\r\n1,40,6,0,1,0,0\r\n' >one-line.fld
if [ -e "$faulty" ]; then
  for layout in l one-line; do
    "$build/FlagQuoted/harvel-batch" -f $layout.fld -o one -j 1 --encoding ascii big.dat 2>/dev/null
    for jobs in 1 4; do
      what="read error, $layout, -j $jobs"
      rm -rf out && mkdir out && echo earlier >out/big.xtr
      HARVEL_FAULTY_READS=big.dat HARVEL_FAILING_READ_AT=25690112 LD_PRELOAD="$faulty" \
        "$build/FlagQuoted/harvel-batch" -f $layout.fld -o out -j $jobs --encoding ascii big.dat 2>report
      expect_eq "$what: status" 2 $?
      expect_match "$what: the failure and the partial output told" \
        "big.dat: failed after [0-9]+ records, [0-9]+ bytes: Input/output error.*partial output kept" "$(cat report)"
      check "$what: the partial output is the start of the whole" is_start_of_whole out/big.xtr.partial
      expect_match "$what: its records counted" \
        "failed after $(records_in out/big.xtr.partial) records, $(stat -c %s out/big.xtr.partial) bytes" "$(cat report)"
      expect_eq "$what: the earlier output left" earlier "$(cat out/big.xtr)"
    done
  done
fi

"$build/FlagQuoted/harvel-batch" -f l.fld -o one -j 1 big.dat 2>/dev/null
# A full disk: the file size limit, 4 MB.
for jobs in 1 4; do
  rm -rf out && mkdir out
  (ulimit -f 4000; exec "$build/FlagQuoted/harvel-batch" -f l.fld -o out -j $jobs big.dat) 2>report
  expect_eq "full disk, -j $jobs: status" 2 $?
  kept=$(stat -c %s out/big.xtr.partial 2>/dev/null)
  expect_match "full disk, -j $jobs: the bytes kept told" \
    "big.dat: failed after [0-9]+ records, $kept bytes: File too large.*partial output kept" "$(cat report)"
  check "full disk, -j $jobs: the partial output is the start of the whole" is_start_of_whole out/big.xtr.partial
  records=$(sed -n 's/.*failed after \([0-9]*\) records.*/\1/p' report)
  check "full disk, -j $jobs: at least the records kept counted" test "${records:-0}" -ge "$(records_in out/big.xtr.partial)"
done

# An end signal while the pieces are read (slowly): nothing left but the
# earlier output.
if [ -e "$faulty" ]; then
  rm -rf out && mkdir out && echo earlier >out/big.xtr
  HARVEL_FAULTY_READS=big.dat HARVEL_SLOW_READ_US=3000 LD_PRELOAD="$faulty" \
    "$build/FlagQuoted/harvel-batch" -f l.fld -o out -j 4 --encoding ascii big.dat 2>report &
  running=$!
  sleep 0.5
  kill -TERM "$running"
  wait "$running"
  expect_eq "signal: status" 143 $?
  expect_match "signal: the job told stopped" "big.dat: stopped, out/big.xtr left as it was" "$(cat report)"
  expect_eq "signal: nothing but the earlier output" "big.xtr" "$(ls -A out)"
  expect_eq "signal: the earlier output as it was" earlier "$(cat out/big.xtr)"
fi

summary
