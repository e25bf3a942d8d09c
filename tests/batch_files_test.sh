#!/usr/bin/env bash
# harvel-batch on many files: 200 generated data files of one layout,
# converted into another folder, are byte for byte what the extractor makes
# of each job run alone, in both editions and with -j 1 and -j 4; files that
# cannot be opened or would be written over are named, the rest done, the
# exit status the worst; a failing job keeps the earlier output and leaves
# exactly the extractor's partial output beside it.
# Usage: batch_files_test.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"

# Records of three lines; fields quoted and not, joined (code 2), blank
# (code 0), slash (7), a field past the end of a short line, code 4 on the
# rule line. Some files end in a short record, some hold control bytes,
# bytes above 126, a byte 26 followed by more bytes, or nothing at all.
mkdir -p "$work/in" "$work/out" "$work/alone"
printf '%s\r\n' "8,.dat,.xtr" "1,1,6,0,3,0,1" "1,8,10,0,2,0,0" "1,18,4,0,0,0,1" \
  "2,1,2,0,7,0,0" "2,4,2,0,7,0,0" "2,7,4,0,3,0,0" "2,30,5,0,1,0,1" "3,1,1,0,4,0,0" > "$work/layout.fld"
python3 - "$work/in" <<'PYTHON'
import random, sys
folder = sys.argv[1]
random.seed(19)
letters = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ ,.\"'-0123456789"
for n in range(200):
    lines = []
    for r in range(random.randrange(0, 30)):
        lines.append(bytes(random.choice(letters) for _ in range(random.randrange(0, 40))))
        lines.append(b"%02d/%02d/%04d" % (random.randrange(1, 29), random.randrange(1, 13), random.randrange(1950, 2030)))
        lines.append(b"-" * 20)
    if n % 7 == 3:
        lines = lines[:-2]           # a short last record
    if n % 11 == 5:
        lines.append(b"\x01\tTAB\xe9\x7f")
    data = b"".join(l + b"\r\n" for l in lines)
    if n % 13 == 2:
        data += b"\x1aAFTER THE END\r\n"
    with open(f"{folder}/d{n:03d}.dat", "wb") as f:
        f.write(data)
PYTHON

# The reference: each file a job of its own for the extractor, its layout
# copied beside a link to the data.
reference() {  # <edition>
  local edition=$1 f base
  for f in "$work"/in/*.dat; do
    base=$(basename "$f" .dat)
    mkdir -p "$work/alone/$edition"
    cp "$work/layout.fld" "$work/alone/$edition/$base.fld"
    ln -sf "$f" "$work/alone/$edition/$base.dat"
    (cd "$work/alone/$edition" && "$build/$edition/harvel" .dat .xtr .fld "$base" </dev/null >"$work/said" 2>&1) ||
      fail "$edition: the extractor failed on $base (status $?): $(head -c 300 "$work/said")"
  done
}

same_as_reference() {  # <what> <edition> <folder>
  local f base differing=0
  for f in "$work"/in/*.dat; do
    base=$(basename "$f" .dat)
    cmp -s "$3/$base.xtr" "$work/alone/$2/$base.xtr" || differing=$((differing + 1))
  done
  [ "$differing" -eq 0 ] || fail "$1: $differing of 200 outputs differ from the jobs run alone"
  [ "$(find "$3" -name '.*' -type f | wc -l)" -eq 0 ] || fail "$1: temporary files left in $3"
}

for edition in FlagQuoted AutoQuoted; do
  reference $edition
  batch="$build/$edition/harvel-batch"
  for jobs in 1 4; do
    rm -rf "$work/out" && mkdir "$work/out"
    "$batch" -f "$work/layout.fld" -o "$work/out" -j $jobs "$work"/in/*.dat </dev/null \
      >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ $status -eq 0 ] || fail "$edition -j $jobs: status $status: $(tail -3 "$work/stderr")"
    same_as_reference "$edition -j $jobs" $edition "$work/out"
    [ ! -s "$work/stdout" ] || fail "$edition -j $jobs: wrote to standard output"
    [ "$(grep -c ', finished -> ' "$work/stderr")" -eq 200 ] || fail "$edition -j $jobs: not 200 finished lines"
    records=$(awk '/finished ->/ { n += $2 } END { print n }' "$work/stderr")
    grep -q "^harvel-batch: 200 files: 200 finished; $records records, " "$work/stderr" ||
      fail "$edition -j $jobs: summary: $(tail -1 "$work/stderr")"
  done
done

# Without -o the outputs go beside the data (here with --sync, which only
# adds the flush to the disk).
batch="$build/FlagQuoted/harvel-batch"
"$batch" -f "$work/layout.fld" -j 4 --sync "$work"/in/d00*.dat 2>/dev/null || fail "beside the data: status $?"
for f in "$work"/in/d00*.dat; do
  cmp -s "${f%.dat}.xtr" "$work/alone/FlagQuoted/$(basename "${f%.dat}").xtr" || fail "beside the data: $f"
done
rm -f "$work"/in/*.xtr

# Files that cannot be used among good ones: a missing file, a folder, and a
# data file whose output would be the data file itself. Each is named; the
# rest are done; status 1.
rm -rf "$work/out" && mkdir "$work/out" "$work/in/folder.dat"
cp "$work/in/d001.dat" "$work/self.xtr"
"$batch" -f "$work/layout.fld" -o "$work/out" -j 4 "$work"/in/d01*.dat "$work/in/missing.dat" \
  "$work/in/folder.dat" 2>"$work/stderr" </dev/null
status=$?
[ $status -eq 1 ] || fail "mixed batch: status $status, not 1"
grep -q "^$work/in/missing.dat: cannot be opened: No such file" "$work/stderr" || fail "mixed batch: missing file not named"
grep -q "^$work/in/folder.dat: cannot be opened: " "$work/stderr" || fail "mixed batch: folder not named"
grep -q "^harvel-batch: not finished:.* $work/in/missing.dat" "$work/stderr" || fail "mixed batch: summary does not name the missing file"
"$batch" -f "$work/layout.fld" -j 4 "$work"/in/d01*.dat "$work/in/missing.dat" "$work/in/folder.dat" \
  "$work/self.xtr" 2>"$work/stderr" </dev/null
status=$?
[ $status -eq 1 ] || fail "mixed batch beside the data: status $status, not 1"
grep -q "^$work/self.xtr: not run: its output $work/self.xtr would replace a file this batch reads" "$work/stderr" ||
  fail "an output that is its own input is not refused: $(grep self "$work/stderr")"
cmp -s "$work/self.xtr" "$work/in/d001.dat" || fail "the data file named like its output was changed"
[ "$(grep -c ', finished -> ' "$work/stderr")" -eq 10 ] || fail "mixed batch: the good files were not all done"
rm -f "$work"/in/*.xtr

# A data file whose reading fails (the first bytes of /proc/self/mem read
# as an input/output error) is that job's failure alone: the job beside it
# is done, and no output or temporary file is left for it.
rm -rf "$work/out" && mkdir "$work/out"
"$batch" -f "$work/layout.fld" -o "$work/out" -j 2 /proc/self/mem "$work/in/d008.dat" 2>"$work/stderr" </dev/null
expect_eq "read error: status" 1 $?
grep -q "^/proc/self/mem: cannot be opened: Input/output error" "$work/stderr" ||
  fail "read error: not named: $(cat "$work/stderr")"
cmp -s "$work/out/d008.xtr" "$work/alone/FlagQuoted/d008.xtr" || fail "read error: the other job was not done"
[ "$(ls -A "$work/out")" == "d008.xtr" ] || fail "read error: files left: $(ls -A "$work/out")"

# Two data files with one output: the second is refused, the first done.
cp "$work/in/d002.dat" "$work/in/d002.txt"
"$batch" -f "$work/layout.fld" -o "$work/out" "$work/in/d002.dat" "$work/in/d002.txt" 2>"$work/stderr"
[ $? -eq 1 ] || fail "shared output: status not 1"
grep -q "^$work/in/d002.txt: not run: its output $work/out/d002.xtr is already the output of $work/in/d002.dat" \
  "$work/stderr" || fail "shared output not refused: $(cat "$work/stderr")"
rm -f "$work/in/d002.txt"

# A job that fails (start column 0, code 5): the earlier output stays, the
# partial output beside it is what the extractor leaves of the same job,
# status 2; a later good run puts the output in place and the stale
# partial output away.
printf '%s\r\n' "2,.dat,.xtr" "1,1,3,0,3,0,0" "1,0,2,0,1,0,0" > "$work/bad.fld"
mkdir -p "$work/alone/bad"
cp "$work/bad.fld" "$work/alone/bad/d003.fld"
cp "$work/in/d003.dat" "$work/alone/bad/d003.dat"
(cd "$work/alone/bad" && "$build/FlagQuoted/harvel" .dat .xtr .fld d003 </dev/null >/dev/null 2>&1)
echo "earlier output" > "$work/out/d003.xtr"
"$batch" -f "$work/bad.fld" -o "$work/out" "$work/in/d003.dat" "$work/in/d004.dat" 2>"$work/stderr"
status=$?
[ $status -eq 2 ] || fail "failing job: status $status, not 2"
[ "$(cat "$work/out/d003.xtr")" == "earlier output" ] || fail "failing job: the earlier output was changed"
cmp -s "$work/out/d003.xtr.partial" "$work/alone/bad/d003.xtr" || fail "failing job: partial output differs from the extractor's"
grep -q "^$work/in/d003.dat: failed after 1 record, .*start column below 1.*(Error 5 at pgm-ctr: 124); partial output kept as $work/out/d003.xtr.partial" \
  "$work/stderr" || fail "failing job: report: $(head -1 "$work/stderr")"
"$batch" -f "$work/layout.fld" -o "$work/out" "$work/in/d003.dat" 2>/dev/null || fail "good run after a failure: status $?"
cmp -s "$work/out/d003.xtr" "$work/alone/FlagQuoted/d003.xtr" || fail "good run after a failure: output not in place"
[ ! -e "$work/out/d003.xtr.partial" ] || fail "good run after a failure: the stale partial output is still there"

# A job whose output cannot take its final name (a folder has it) fails at
# the end: status 2, the folder as it was, the whole output kept aside.
mkdir -p "$work/out/d007.xtr/inside"
"$batch" -f "$work/layout.fld" -o "$work/out" "$work/in/d007.dat" 2>"$work/stderr"
expect_eq "final name taken by a folder: status" 2 $?
expect_match "final name taken by a folder: report" "^$work/in/d007.dat: failed after .*: Is a directory \\(Error 75 at pgm-ctr: 131\\); partial output kept as " \
  "$(cat "$work/stderr")"
[ -d "$work/out/d007.xtr/inside" ] || fail "final name taken by a folder: the folder was changed"
expect_same_file "final name taken by a folder: the output kept aside" "$work/alone/FlagQuoted/d007.xtr" "$work/out/d007.xtr.partial"

# The worst status wins: a failed job (standard output is a full disk)
# among files that cannot be opened gives 2, and names it.
"$batch" -f "$work/layout.fld" -o "$work/out" "$work/in/missing.dat" - "$work/in/d005.dat" \
  <"$work/in/d006.dat" >/dev/full 2>"$work/stderr"
status=$?
[ $status -eq 2 ] || fail "worst status: $status, not 2"
grep -q "^standard input: failed after .*No space left on device" "$work/stderr" ||
  fail "worst status: the failing job is not named: $(cat "$work/stderr")"
cmp -s "$work/out/d005.xtr" "$work/alone/FlagQuoted/d005.xtr" || fail "worst status: the good file was not done"

# A data file that changes length while it is read is said so in its line:
# one that shrinks ends where its bytes end, one that grows is read to its
# length at the start. The batch is held on a full pipe, whose reader waits
# for a sign, once it has begun to read; then the file is cut or
# lengthened.
printf '1,.dat,.xtr\r\n1,1,6,0,1,0,0\r\n' >"$work/six.fld"
python3 -c "import sys; open(sys.argv[1], 'w').write(''.join('%06d\r\n' % (i % 1000000) for i in range(2000000)))" \
  "$work/change.dat"
for change in shrank grew; do
  cp "$work/change.dat" "$work/$change.dat"
  rm -f "$work/go" "$work/pid"
  { "$batch" -f "$work/six.fld" - <"$work/$change.dat" 2>"$work/stderr" & echo $! >"$work/pid"; wait; } |
    { until [ -e "$work/go" ]; do sleep 0.05; done; cat >"$work/$change.out"; } &
  reader=$!
  until [ -s "$work/pid" ]; do sleep 0.05; done
  pid=$(cat "$work/pid")
  # Reading has begun once its position on standard input has moved.
  for tries in $(seq 1 200); do
    position=$(awk '/^pos:/ {print $2}' "/proc/$pid/fdinfo/0" 2>/dev/null)
    [ "${position:-0}" -gt 0 ] && break
    sleep 0.05
  done
  if [ $change = shrank ]; then truncate -s 4000000 "$work/$change.dat"; else printf '999999\r\n' >>"$work/$change.dat"; fi
  touch "$work/go"
  wait $reader
  if [ $change = shrank ]; then
    expect_match "a data file that shrinks while read: said" \
      '^standard input: 500000 records, 4000000 bytes, finished -> standard output [(]the data file shrank from 16000000 bytes to 4000000 while it was read' \
      "$(head -1 "$work/stderr")"
  else
    expect_match "a data file that grows while read: said" \
      '^standard input: 2000000 records, 16000000 bytes, finished -> standard output [(]the data file grew from 16000000 bytes to 16000008 while it was read: the 8 bytes added were not read[)]$' \
      "$(head -1 "$work/stderr")"
  fi
done
# Unchanged, the line says nothing more.
"$batch" -f "$work/six.fld" - <"$work/change.dat" 2>"$work/stderr" >/dev/null
expect_match "a data file left alone: nothing said of its length" 'finished -> standard output$' "$(head -1 "$work/stderr")"

summary
