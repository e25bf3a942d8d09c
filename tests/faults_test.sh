# Faults and hostile input, end to end with the real extractor and no
# terminal (a terminal only where its settings are checked): a full disk,
# files that are folders, missing folders and over-long names, signals in
# the middle of a large job, a data file over 4 GiB, binary garbage, and the
# limits of lines, fields and records. Each case checks the outcome the
# program promises: the console text, the exit status and the output bytes.
# CI runs as root, where permissions refuse nothing, so refusals are made
# with folders and /dev/full.
# Usage: faults_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
. "$source/tests/support/tmux.sh"
# A sanitizer build runs many times slower: the signal job is made smaller
# there, and the 4 GiB read, which checks 64-bit lengths and not memory
# safety, is left to the plain build.

# run <edition> <args...>: harvel in $work without a terminal and without
# stdin; sets $out (console text) and $status.
run() {
  local edition=$1
  shift
  out=$(cd "$work" && setsid -w "$build/$edition/harvel" "$@" </dev/null 2>&1)
  status=$?
}
job() { run "$1" .dat .xtr .fld "$2"; }

# Lines ended by CR LF, one per argument.
crlf() { [ $# -eq 0 ] || printf '%s\r\n' "$@"; }

# The output holds only printable bytes and CR LF pairs.
expect_clean_output() {  # <what> <file>
  local other lone
  other=$(LC_ALL=C tr -d '\040-\176\r\n' <"$2" | wc -c)
  lone=$(LC_ALL=C sed 's/\r$//' "$2" | LC_ALL=C tr -dc '\r' | wc -c)
  local lines crlfs
  lines=$(LC_ALL=C tr -dc '\n' <"$2" | wc -c)
  crlfs=$(LC_ALL=C grep -c $'\r$' "$2")
  [ "$other" -eq 0 ] || fail "$1: $other bytes outside 32..126, CR and LF"
  [ "$lone" -eq 0 ] || fail "$1: a CR without its LF"
  [ "$(tail -c 1 "$2" | od -An -tu1 | tr -d ' ')" != 13 ] || fail "$1: a CR without its LF at the end"
  [ "$lines" -eq "$crlfs" ] || fail "$1: an LF without its CR ($lines LF, $crlfs CR LF)"
}

report_61='^Error 61  at pgm-ctr: [0-9]+ $'

# --- A full disk: the output is a symbolic link to /dev/full. -------------
for edition in FlagQuoted AutoQuoted; do
  crlf "1,.dat,.xtr" "1,1,8,0,1,0,0" >"$work/full.fld"
  crlf AAAAAAAA BBBBBBBB >"$work/full.dat"
  ln -sf /dev/full "$work/full.xtr"
  # Small: the failure shows where the output is written out before the end.
  job $edition full
  expect_match "$edition full disk, small output: report" "$report_61" "$out"
  expect_eq "$edition full disk, small output: status" 2 "$status"
  # Large: it shows where a full buffer is handed over in the middle.
  seq -f '%08.0f' 1 150000 | sed 's/$/\r/' >"$work/full.dat"
  job $edition full
  expect_match "$edition full disk, large output: report" "$report_61" "$out"
  expect_eq "$edition full disk, large output: status" 2 "$status"
  rm -f "$work/full.xtr"
done

# --- Files that cannot be opened. -----------------------------------------
# Each of the three files a folder; a folder missing on the path; a name of
# 300 bytes. The report is the same for all; a data file that cannot be
# opened leaves an existing output file as it was.
long=$(printf 'n%.0s' $(seq 1 300))
crlf "1,.dat,.xtr" "1,1,3,0,1,0,0" >"$work/J.fld"
crlf abc >"$work/J.dat"
printf 'keep' >"$work/J.xtr"
while IFS='|' read -r what base prepare; do
  (cd "$work" && eval "$prepare")
  job FlagQuoted "$base"
  expect_eq "$what: report" "File $base cannot be opened" "$(printf '%s' "$out" | tr -d '\n')"
  expect_eq "$what: status" 1 "$status"
  (cd "$work" && rm -rf D D.fld D.dat D.xtr)
done <<EOF
definition file a folder|D|mkdir D.fld; crlf 1,.dat,.xtr 1,1,1,0,1,0,0 >D.dat
data file a folder|D|cp J.fld D.fld; mkdir D.dat
output file a folder|D|cp J.fld D.fld; cp J.dat D.dat; mkdir D.xtr
a folder missing on the path|missing/J|true
output extension through a missing folder|D|crlf 1,.dat,/missing/x.xtr 1,1,1,0,1,0,0 >D.fld; cp J.dat D.dat
a name of 300 bytes|$long|true
EOF
# The data file missing, then a folder: J.xtr untouched both times.
rm "$work/J.dat"
job FlagQuoted J
expect_eq "missing data file: status" 1 "$status"
expect_eq "missing data file: output untouched" keep "$(cat "$work/J.xtr")"
mkdir "$work/J.dat"
job FlagQuoted J
expect_eq "data file a folder: status" 1 "$status"
expect_eq "data file a folder: output untouched" keep "$(cat "$work/J.xtr")"
rmdir "$work/J.dat"
rm -f "$work/J.xtr"
job FlagQuoted J
expect_eq "missing data file: no output file created" no "$([ -e "$work/J.xtr" ] && echo yes || echo no)"

# --- Signals in the middle of a large job. --------------------------------
# 800 fields a record of which only the last writes (the whole line and a
# line end), so the job takes a while and its complete output is exactly its
# data file. An output cut short ends after a field text or a line end: at
# a multiple of 10 bytes, or 8 bytes after one. The output reaches the file
# in pieces of a mebibyte, so it must be several of them long: in a
# sanitized build, where each field costs much more, the job has fewer
# fields to a record and more records.
slow_fields=800
slow_lines=600000
[ $sanitized = yes ] && slow_fields=80 && slow_lines=300000
{
  crlf "$slow_fields,.dat,.xtr"
  for _ in $(seq 2 $slow_fields); do crlf "1,1,0,0,5,0,0"; done
  crlf "1,1,8,0,1,0,0"
} >"$work/slow.fld"
seq -f '%08.0f' 1 $slow_lines | sed 's/$/\r/' >"$work/slow.dat"
full_size=$(stat -c %s "$work/slow.dat")

# Starts the slow job; waits until it has written output (it is then well
# inside its record loop); sets $pid to the extractor's process and $waiter
# to the background job to wait for.
start_slow_job() {
  rm -f "$work/slow.xtr"
  (cd "$work" && exec setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld slow </dev/null \
    >"$work/slow.console" 2>&1) &
  waiter=$!
  pid=$waiter
  for _ in $(seq 1 500); do
    [ -s "$work/slow.xtr" ] && break
    sleep 0.01
  done
  # setsid forks when it leads its process group; the extractor is its child then.
  if [ "$(readlink "/proc/$pid/exe")" != "$build/FlagQuoted/harvel" ]; then
    pid=$(tr -d ' ' <"/proc/$waiter/task/$waiter/children")
  fi
}

# The blocks reserved ahead of a large output's writes are given back at
# every end: at most the file's own bytes (and a little of the file
# system's bookkeeping) stay allocated.
expect_blocks_given_back() {  # <what> <file>
  local size blocks
  read -r size blocks < <(stat -c '%s %b' "$2")
  [ $((blocks * 512)) -le $((size + 65536)) ] ||
    fail "$1: $((blocks * 512)) bytes allocated for a file of $size"
}

for signal in TERM HUP; do
  start_slow_job
  kill -s $signal $pid
  wait $waiter
  status=$?
  [ "$signal" = TERM ] && number=15 || number=1
  size=$(stat -c %s "$work/slow.xtr")
  expect_eq "SIG$signal: status" $((128 + number)) "$status"
  expect_eq "SIG$signal: no finish message" "" "$(cat "$work/slow.console")"
  expect_eq "SIG$signal: the output is cut short" yes "$([ "$size" -gt 0 ] && [ "$size" -lt "$full_size" ] && echo yes || echo no)"
  expect_eq "SIG$signal: the output is the complete output's beginning" yes \
    "$(cmp -s -n "$size" "$work/slow.xtr" "$work/slow.dat" && echo yes || echo no)"
  expect_match "SIG$signal: the output ends after a field or a line end ($size bytes)" '^[08]$' "$((size % 10))"
  expect_blocks_given_back "SIG$signal" "$work/slow.xtr"
done

# A break request (SIGINT) lets the run go on to its end: the output is
# complete, the finish message is not shown.
start_slow_job
kill -s INT $pid
wait $waiter
status=$?
expect_eq "SIGINT: status" 130 "$status"
expect_eq "SIGINT: no finish message" "" "$(cat "$work/slow.console")"
expect_same_file "SIGINT: the output is complete" "$work/slow.dat" "$work/slow.xtr"

# At a terminal, the terminal's settings come back after SIGTERM and SIGHUP.
for signal in TERM HUP; do
  rm -f "$work/slow.xtr"
  term_open "terminal-$signal" 80x24 "$work" "" "" "$build/FlagQuoted/harvel" .dat .xtr .fld slow
  for _ in $(seq 1 500); do
    [ -s "$work/slow.xtr" ] && [ -s "$work/$case.pid" ] && break
    sleep 0.01
  done
  kill -s $signal "$(cat "$work/$case.pid")"
  expectEnd $((128 + $(kill -l $signal)))
  [ -s "$work/$case.before" ] || fail "terminal SIG$signal: no terminal settings taken"
done
case=

# A data file that another program cuts short in the middle of the run
# (a large one, read through mapped windows): the run ends as at the file's
# new end, never by a signal, and writes the records of what is left, the
# same as a run on the shorter file.
cut_size=2000005
head -c $cut_size "$work/slow.dat" >"$work/short.dat"
cp "$work/slow.fld" "$work/short.fld"
job FlagQuoted short
cp "$work/slow.dat" "$work/cut.dat"
cp "$work/slow.fld" "$work/cut.fld"
(cd "$work" && exec setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld cut </dev/null >"$work/cut.console" 2>&1) &
waiter=$!
for _ in $(seq 1 500); do
  [ -s "$work/cut.xtr" ] && break
  sleep 0.01
done
truncate -s $cut_size "$work/cut.dat"
wait $waiter
expect_eq "data cut short while read: status" 0 "$?"
expect_eq "data cut short while read: console" "   FINISHED..." "$(cat "$work/cut.console")"
expect_same_file "data cut short while read: the records of what is left" "$work/short.xtr" "$work/cut.xtr"
rm -f "$work"/short.* "$work"/cut.*

# The file size limit passed in the middle of a large output: code 61, the
# file as long as the limit lets it be and holding the output's beginning,
# however far ahead its blocks were reserved.
# (The limit lies past the first MiB written, where the reserving starts,
# and short of the 3 MB or more of the output.)
crlf "1,.dat,.xtr" "1,1,8,0,1,0,0" >"$work/limited.fld"
cp "$work/slow.dat" "$work/limited.dat"
out=$(cd "$work" && ulimit -f 2000 && setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld limited </dev/null 2>&1)
status=$?
expect_match "file size limit: report" "$report_61" "$out"
expect_eq "file size limit: status" 2 "$status"
expect_eq "file size limit: the file is as long as the limit" $((2000 * 1024)) "$(stat -c %s "$work/limited.xtr")"
expect_eq "file size limit: the output's beginning" yes \
  "$(cmp -s -n $((2000 * 1024)) "$work/limited.xtr" "$work/slow.dat" && echo yes || echo no)"
expect_blocks_given_back "file size limit" "$work/limited.xtr"
rm -f "$work"/limited.*

case=
rm -f "$work"/slow.*

# --- A data file over 4 GiB: read to its end. -----------------------------
# Two records, a sparse stretch of zeros past 4 GiB, two more. Zeros are read
# as lines of 255 bytes and become blanks; the output holds the first byte of
# every line, so it shows each record in place and the count of lines.
if [ $sanitized = yes ]; then
  echo "SKIPPED in this sanitizer build: the data file over 4 GiB (run by the plain build)"
else
crlf "1,.dat,.xtr" "1,1,1,0,5,0,0" >"$work/huge.fld"
crlf A B >"$work/huge.dat"
sparse_end=$((4 * 1024 * 1024 * 1024 + 1000))
truncate -s $sparse_end "$work/huge.dat"
crlf "" Y Z >>"$work/huge.dat"
zeros=$((sparse_end - 6))
lines=$((2 + (zeros + 254) / 255 + 2))
started=$(date +%s)
job FlagQuoted huge
elapsed=$(($(date +%s) - started))
echo "the 4 GiB data file took ${elapsed}s"
expect_eq "4 GiB: console" "   FINISHED..." "$out"
expect_eq "4 GiB: status" 0 "$status"
expect_eq "4 GiB: the records before and after 4 GiB" ABYZ "$(tr -d ' ' <"$work/huge.xtr")"
expect_eq "4 GiB: one byte for every line" $lines "$(stat -c %s "$work/huge.xtr")"
rm -f "$work"/huge.*
fi

# --- Binary garbage as the definition file and as the data file. ----------
garbage="$build/tests/garbage_bytes"
number_bytes=$(for _ in $(seq 1 16); do printf '0123456789,,1 \r\n.-'; done)
cp "$source/examples/staff.fld" "$source/examples/staff.dat" "$work/"
for edition in FlagQuoted AutoQuoted; do
  for seed in 1 2 3; do
    # Garbage throughout: its header names extensions of its own, so the
    # data file may well not be found.
    "$garbage" $seed 3000 >"$work/G.fld"
    cp "$work/staff.dat" "$work/G.dat"
    rm -f "$work/G.xtr"
    job $edition G
    expect_match "$edition garbage definitions $seed: outcome" \
      '^(   FINISHED\.\.\.|File G cannot be opened|Error [56]  at pgm-ctr: [0-9]+ )$' "$out"
    expect_match "$edition garbage definitions $seed: status" '^[012]$' "$status"
    [ ! -e "$work/G.xtr" ] || expect_clean_output "$edition garbage definitions $seed" "$work/G.xtr"
    # Garbage rows of number bytes under a sound header: the job runs with
    # whatever rows the garbage makes.
    { crlf "400,.dat,.xtr"; "$garbage" $seed 3000 | LC_ALL=C tr '\000-\377' "$number_bytes"; } >"$work/G.fld"
    job $edition G
    expect_match "$edition garbage rows $seed: outcome" \
      '^(   FINISHED\.\.\.|Error [56]  at pgm-ctr: [0-9]+ )$' "$out"
    expect_match "$edition garbage rows $seed: status" '^[02]$' "$status"
    expect_clean_output "$edition garbage rows $seed" "$work/G.xtr"

    cp "$work/staff.fld" "$work/G.fld"
    "$garbage" $seed 200000 >"$work/G.dat"
    job $edition G
    expect_eq "$edition garbage data $seed: console" "   FINISHED..." "$out"
    expect_eq "$edition garbage data $seed: status" 0 "$status"
    expect_clean_output "$edition garbage data $seed" "$work/G.xtr"
  done
done

# --- Limits: exact output. ------------------------------------------------
# expect_job <what> <edition> <expected output file>: runs job L.
expect_job() {
  job "$2" L
  expect_eq "$1: console" "   FINISHED..." "$out"
  expect_eq "$1: status" 0 "$status"
  expect_same_file "$1: output" "$3" "$work/L.xtr"
}

# A line of 1 MB without a line end is read as lines of 255 bytes and a last
# one of 16; the field, columns 250 to 259, takes 6 bytes of each full line.
crlf "1,.dat,.xtr" "1,250,10,0,1,0,0" >"$work/L.fld"
head -c 1048576 /dev/zero | tr '\0' x >"$work/L.dat"
{
  for _ in $(seq 1 4112); do crlf xxxxxx; done
  crlf ""
} >"$work/expected"
expect_job "a 1 MB line" FlagQuoted "$work/expected"

# 801 rows: the table takes 800 fields, and the 801st, which would make a
# record of two lines, is not read.
{
  crlf "801,.dat,.xtr"
  for i in $(seq 1 799); do crlf "1,$(((i - 1) % 26 + 1)),1,0,2,0,0"; done
  crlf "1,$((799 % 26 + 1)),1,0,1,0,0"
  crlf "2,1,1,0,4,0,0"
} >"$work/L.fld"
letters=ABCDEFGHIJKLMNOPQRSTUVWXYZ
crlf $letters $letters $letters >"$work/L.dat"
row=$(for i in $(seq 0 799); do printf '%s' "${letters:$((i % 26)):1}"; done)
crlf "$row" "$row" "$row" >"$work/expected"
expect_job "800 fields, FlagQuoted" FlagQuoted "$work/expected"
crlf "\"$row\"" "\"$row\"" "\"$row\"" >"$work/expected"
expect_job "800 fields, AutoQuoted" AutoQuoted "$work/expected"

# A count of 32767 with two rows: the third row is counted before it is
# read, so it writes its separator (code 0) with nothing read into it.
crlf "32767,.dat,.xtr" "1,1,3,0,3,0,0" "1,4,3,0,1,0,0" >"$work/L.fld"
crlf abcdef ghijkl >"$work/L.dat"
printf 'abc,def\r\n ghi,jkl\r\n ' >"$work/expected"
expect_job "a count of 32767, FlagQuoted" FlagQuoted "$work/expected"
printf '"abc","def"\r\n,"ghi","jkl"\r\n,' >"$work/expected"
expect_job "a count of 32767, AutoQuoted" AutoQuoted "$work/expected"
# 32768 does not fit: nothing is read, no line to a record, empty output.
crlf "32768,.dat,.xtr" "1,1,3,0,1,0,0" >"$work/L.fld"
: >"$work/expected"
expect_job "a count of 32768" FlagQuoted "$work/expected"

# Records of 300 lines and more: a line beyond 300 gives empty text, and every
# record still takes all its lines, so the records stay aligned.
seq -f 'L%04.0f' 1 1000 | sed 's/$/\r/' >"$work/L.dat"
crlf "2,.dat,.xtr" "1,1,5,0,3,0,0" "300,1,5,0,1,0,0" >"$work/L.fld"
crlf L0001,L0300 L0301,L0600 L0601,L0900 L0901,L0900 >"$work/expected"
expect_job "300 lines a record" FlagQuoted "$work/expected"
crlf "3,.dat,.xtr" "1,1,5,0,3,0,0" "301,1,5,0,3,0,0" "450,1,1,0,4,0,0" >"$work/L.fld"
crlf L0001,, L0451,, L0901,, >"$work/expected"
expect_job "450 lines a record, FlagQuoted" FlagQuoted "$work/expected"
crlf '"L0001","",' '"L0451","",' '"L0901","",' >"$work/expected"
expect_job "450 lines a record, AutoQuoted" AutoQuoted "$work/expected"
crlf "2,.dat,.xtr" "1,1,5,0,1,0,0" "32767,1,1,0,4,0,0" >"$work/L.fld"
crlf L0001 "" >"$work/expected"
expect_job "32767 lines a record" FlagQuoted "$work/expected"

summary
