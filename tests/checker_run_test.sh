# harvel-check on the real program: a table of broken jobs, each with the
# finding it must give and its exit status; the preview checked byte for
# byte against the real run's output; and no file created or changed.
# Usage: checker_run_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
# The job's folder is $work itself, emptied between cases and compared
# before and after; standard error is caught outside it. An ordinary user
# must reach it for the permission cases.
chmod 755 "$work"
errors=$(mktemp)
at_exit 'chmod -R u+rwx "$work"; rm -f "$errors"'

# run_check <edition> <args...>: runs harvel-check in $work; sets $out
# (standard output), $err (standard error) and $status.
run_check() {
  local edition=$1
  shift
  out=$(cd "$work" && "$build/$edition/harvel-check" "$@" 2>"$errors" </dev/null)
  status=$?
  err=$(cat "$errors")
}

# fld <name> <lines separated by |>: a definition file with CR LF line ends.
fld() { printf '%s' "$2" | tr '|' '\n' | sed 's/$/\r/' >"$work/$1.fld"; }
# dat <name> <printf format>: a data file exactly as given.
dat() { printf "$2" >"$work/$1.dat"; }

# expect <case> <status> <text>: the last run_check gave the status and printed
# the text among its findings, on standard output and on standard error.
expect() {
  [ "$status" -eq "$2" ] || fail "$1: status $status, expected $2"
  grep -qF -- "$3" <<<"$out" || fail "$1: no [$3] in:
$out"
  if [ "$2" -ne 0 ]; then grep -qF -- "$3" <<<"$err" || fail "$1: [$3] not on standard error"; fi
}

ok2='2,.dat,.xtr|1,1,3,0,3,0,0|1,5,3,0,1,0,0'
two='abc def\r\nghi jkl\r\n'

# The table: name, definition lines, data, status, the finding.
cases=(
  "clean|$ok2|$two|0|Nothing found"
  "lf-ends|$ok2|abc def\nghi jkl\n|1|the lines end in LF alone"
  "lf-ends-advice|$ok2|abc def\nghi jkl\r\n|1|or run the job with harvel-batch, which reads the file as it is, a line ending at LF, CR LF or CR (harvel-batch --line-ends cr reads as the run does)"
  "stray-comma|2,.dat,.xtr|1,1,,3,0,3,0,0|1,5,3,0,1,0,0|$two|1|line 2 holds 8 items, not seven numbers"
  "empty-item|2,.dat,.xtr|1,1,,3,0,3,0,0|1,5,3,0,1,0,0|$two|1|an empty item"
  "row-across-lines|2,.dat,.xtr|1,1,3|0,3,0,0|1,5,3,0,1,0,0|$two|1|line 2 holds 3 numbers, not seven: field 1 takes its fourth number and what follows from line 3"
  "six-numbers|3,.dat,.xtr|1,1,3,0,3,0,0|1,5,3,0,3,0|1,9,3,0,1,0,0|abc def ghi\r\n|1|line 3 holds 6 numbers, not seven"
  "count-low|1,.dat,.xtr|1,1,3,0,3,0,0|1,5,3,0,1,0,0|$two|1|the header's count is 1, but 2 rows follow"
  "count-low-no-line-end|1,.dat,.xtr|1,1,3,0,3,0,0|1,5,3,0,1,0,0|$two|1|no field writes a line end"
  "count-zero|0,.dat,.xtr|$two|1|the header's count is 0: no field is read"
  "header-cut-short|3|$two|1|the header ends before its data and output extensions"
  "count-high|3,.dat,.xtr|1,1,3,0,3,0,0|1,5,3,0,1,0,0|$two|1|the header's count is 3, but only 2 rows follow"
  "notes|2,.dat,.xtr|1,1,3,0,3,0,0   name|1,5,3,0,1,0,0|$two|1|the text \"name\" is read as the number 0"
  "based-no-digit|1,.dat,.xtr|1,1,3,0,1,0,&O9|$two|1|the text \"&O9\" is read as the number 0, the quote flag of field 1"
  "exponent-too-large|1,.dat,.xtr|1,1,3,0,1E307,0,0|$two|1|the text \"1E307\" is read as the number 0, the separator code of field 1"
  "no-dots|1,dat,.xtr|1,1,3,0,1,0,0|$two|2|the data extension \"dat\" has no leading \".\""
  "blank-ext|1, .dat ,.xtr|1,1,3,0,1,0,0|$two|2|holds a blank, which is part of the name"
  "utf8|2,.dat,.xtr|1,1,5,0,3,0,0|1,7,3,0,1,0,0|Zo\xc3\xab   abc\r\nAnn   def\r\n|1|1 character looks like UTF-8 (line 1)"
  "tab|$ok2|abc\tdef\r\n|1|1 TAB (line 1)"
  "past-255|1,.dat,.xtr|1,300,5,0,1,0,0|$two|1|columns 300-304 lie past column 255"
  "crosses-255|1,.dat,.xtr|1,250,10,0,1,0,0|$two|1|write it as two rows joined by code 2: line 1, columns 250-255 with code 2, then line 2, columns 1-4"
  "beyond-record|2,.dat,.xtr|1,1,3,0,4,0,0|2,1,3,0,1,0,0|$two|1|it is on line 2, beyond the record's 1 line"
  "overlap|2,.dat,.xtr|1,1,5,0,3,0,0|1,4,3,0,1,0,0|$two|1|fields 1 and 2 overlap on line 1, columns 4-5"
  "joined-quotes|2,.dat,.xtr|1,1,3,0,2,0,1|1,5,3,0,1,0,1|$two|1|code 2 joins two quoted fields (1 and 2)"
  "silent-code|2,.dat,.xtr|1,1,3,0,5,0,0|1,5,3,0,1,0,0|$two|1|separator code 5 writes nothing"
  "early-code-4|3,.dat,.xtr|1,1,3,0,4,0,0|2,1,3,0,3,0,0|3,1,1,0,4,0,0|$two|1|code 4 marks line 1 as the record's last line, but field 3 marks line 3"
  "count-too-large|40000,.dat,.xtr|1,1,3,0,1,0,0|$two|1|the field count \"40000\" does not fit (at most 32767)"
  "row-cut-by-end|1,.dat,.xtr|1,1,3,0|$two|1|the file ends after 4 numbers of field 1: the rest keep 0"
  "over-300-lines|1,.dat,.xtr|301,1,3,0,1,0,0|$two|1|a record is 301 lines, but only its first 300 are kept"
  "quote-flag-2|1,.dat,.xtr|1,1,3,0,1,0,2|$two|1|its quote flag 2 is not 1: the field is not quoted"
  "nothing-before-line-end|2,.dat,.xtr|1,1,3,0,5,0,0|1,1,1,0,4,0,0|$two|0|note: nothing-before-line-end.fld line 2, field 1: separator code 5 writes nothing"
  "over-800|801,.dat,.xtr|1,1,3,0,1,0,0|$two|1|only 800 are read"
  "fraction|1,.dat,.xtr|1,1,2.5,0,1,0,0|$two|1|its width 2.5 is taken as 2"
  "error-5|2,.dat,.xtr|1,1,3,0,3,0,0|1,0,3,0,1,0,0|$two|2|\"Error 5  at pgm-ctr: 124\" at the first record"
  "error-5-no-data|1,.dat,.xtr|1,0,3,0,1,0,0||1|but only once a record is written"
  "line-number-too-large|3,.dat,.xtr|1,1,3,0,3,0,0|40000,1,3,0,3,0,0|1,5,3,0,1,0,0|$two|2|its line number does not fit (at most 32767): the reading of the definitions stops here"
  "error-6|1,.dat,.xtr|1,1,40000,0,1,0,0|$two|2|its width 40000 does not fit"
  "line-255|1,.dat,.xtr|1,1,3,0,1,0,0|$(printf 'a%.0s' {1..255})\r\nabc\r\n|1|read as an empty line"
  "line-400|1,.dat,.xtr|1,1,3,0,1,0,0|$(printf 'a%.0s' {1..400})\r\n$(printf 'b%.0s' {1..400})\r\n|1|lines are 400 bytes: each is read as 2 lines of 255 and 145; columns 256-400 are line 2, columns 1-145"
  "line-400-fits|2,.dat,.xtr|1,1,3,0,3,0,0|2,1,3,0,4,0,0|$(printf 'a%.0s' {1..400})\r\n|0|each is read as 2 lines of 255 and 145"
  "ctrl-z|$ok2|abc def\r\n\x1aghi jkl\r\n|1|a byte 26 (Ctrl-Z) at byte 10 ends the data there"
  "header-line|1,.dat,.xtr|1,1,4,0,1,0,0|ID,NAME,CITY\r\n0001 a\r\n0002 b\r\n0003 c\r\n0004 d\r\n|1|line 1 is 12 bytes long, while the other lines are mostly 6"
  "gzip|$ok2|\x1f\x8b\x08\x00abc\r\n|1|the file is gzip-compressed"
  "short-record|3,.dat,.xtr|1,1,1,0,3,0,0|2,1,1,0,3,0,0|3,1,1,0,1,0,0|a\r\nb\r\nc\r\nd\r\n|1|the lines as read (4) are not a whole number of 3-line records"
  "left-over|2,.dat,.xtr|2,1,1,0,3,0,0|2,1,1,0,4,0,0|a\r\nb\r\nc\r\n|1|the lines as read (3) are not a whole number of 2-line records"
  "quote-in-field|$ok2|abc 1\"2\r\n|1|its text holds a double quote in 1 record"
  "empty-data|$ok2||1|the file is empty: the output will be empty"
  "empty-fld|||1|the file is empty: no field is defined"
  "no-line-number|1,.dat,.xtr|0,1,3,0,1,0,0|$two|1|no field has a line number above 0"
  "same-output|1,.dat,.dat|1,1,3,0,1,0,0|$two|2|the output would overwrite an input"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -a parts <<<"$entry"
  n=${#parts[@]}
  name=${parts[0]}
  text=${parts[n - 1]}
  want=${parts[n - 2]}
  data=${parts[n - 3]}
  lines=$(IFS='|'; echo "${parts[*]:1:n-4}")
  rm -rf "$work"/*
  if [ "$name" == empty-fld ]; then : >"$work/$name.fld"; else fld "$name" "$lines"; fi
  dat "$name" "$data"
  run_check FlagQuoted "$name"
  expect "$name" "$want" "$text"
done

# In the AutoQuoted edition a last field joined to the next record.
rm -rf "$work"/*
fld joined "2,.dat,.xtr|1,1,3,0,3,0,0|1,5,3,0,2,0,0"
dat joined "$two"
run_check FlagQuoted --edition AutoQuoted joined
expect last-field-joined 1 "the last field has code 2: its quoted value is never closed"

# The failure report foretold is the one the run gives.
for rows in "1,1,3,0,3,0,0|1,0,3,0,1,0,0" "1,1,3,0,3,0,0|1,5,-1,0,1,0,0" "1,1,3,0,3,0,0|40000,1,3,0,1,0,0" "1,99999,3,0,1,0,0|1,1,1,0,1,0,0"; do
  rm -rf "$work"/*
  fld stop "2,.dat,.xtr|$rows"
  dat stop "$two"
  run_check FlagQuoted stop
  foretold=$(grep -o 'the run stops with "Error [0-9]*  at pgm-ctr: [0-9]*"' <<<"$out" | sed 's/.*"\(.*\)"/\1/')
  real=$(cd "$work" && setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld stop </dev/null 2>&1 | grep -o 'Error [0-9]*  at pgm-ctr: [0-9]*')
  [ -n "$real" ] && [ "$foretold" == "$real" ] && [ $status -eq 2 ] ||
    fail "rows $rows: foretold [$foretold] (status $status), the run reports [$real]"
done

# A pipe is left for the run: the check neither reads nor waits for it.
rm -rf "$work"/*
fld pipe "$ok2"
mkfifo "$work/pipe.dat"
out=$(cd "$work" && timeout 10 "$build/FlagQuoted/harvel-check" pipe 2>"$errors" </dev/null)
status=$?
err=$(cat "$errors")
expect pipe-data 1 "pipe.dat: is a pipe or a device, which gives what it holds only once"

# A file of the kernel's says it is empty and holds bytes all the same: it is
# read as the file layer reads a stream, to where a read first comes up short.
# Here it is the check's own environment: "X=a", a byte 26, "bcd", a byte 0.
rm -rf "$work"/*
fld proc "$ok2"
ln -s /proc/self/environ "$work/proc.dat"
out=$(cd "$work" && env -i X=$'a\x1abcd' "$build/FlagQuoted/harvel-check" proc 2>"$errors" </dev/null)
status=$?
err=$(cat "$errors")
expect proc-stream 1 "a byte 26 (Ctrl-Z) at byte 4 ends the data there: the 4 bytes after it are never read"
# A definition file of the kind is traced the same way, not into room for the
# most the trace keeps (64 MiB): a small limit of memory is enough. Its first
# item is the name of the variable, "1=". Sanitizers reserve more than that.
if [ "$sanitized" = no ]; then
  rm -rf "$work"/*
  ln -s /proc/self/environ "$work/procfld.fld"
  dat procfld "$two"
  out=$(cd "$work" && ulimit -v 100000 &&
    env -i $'1=,.dat,.xtr\r\n1,1,3,0,1,0,0\r\n' "$build/FlagQuoted/harvel-check" procfld 2>"$errors" </dev/null)
  status=$?
  err=$(cat "$errors")
  expect proc-definitions 1 'the text "1=" is read as the number 1, the header'"'"'s field count'
fi

# Lines of exactly 255 bytes are read as two lines, the second empty: the
# definition file harvel-fld writes for them counts it, and the check takes
# it as meant, for a record of one such line and for one of two lines.
rm -rf "$work"/*
line255=$(printf 'a%.0s' {1..255})
printf "$line255\r\n$line255\r\n" >"$work/one.dat"
printf 'column,start,length\nA,0,5\nB,250,5\n' >"$work/one.csv"
printf "$line255\r\nshort\r\n$line255\r\nshort\r\n" >"$work/two.dat"
printf 'column,line,start,length\nA,1,250,5\nB,2,0,5\n' >"$work/two.csv"
for job in one two; do
  (cd "$work" && "$build/FlagQuoted/harvel-fld" --data $job.dat -o $job.fld $job.csv) || fail "$job: harvel-fld failed"
  run_check FlagQuoted --records 0 $job
  expect "255-bytes-counted-$job" 0 "read as an empty line, which the definitions count in the record"
done

# Whether a short last record is written, in words.
fld short "3,.dat,.xtr|1,1,1,0,3,0,0|2,1,1,0,3,0,0|3,1,1,0,1,0,0"
dat short 'a\r\nb\r\nc\r\nd\r\n'
run_check FlagQuoted short
grep -qF "4 lines as read, 2 records, the last one short: only 1 line of 3; it is written" <<<"$out" ||
  fail "short record written: $out"
fld short "2,.dat,.xtr|2,1,1,0,3,0,0|2,1,1,0,4,0,0"
dat short 'a\r\nb\r\nc\r\n'
run_check FlagQuoted short
grep -qF "1 record; then 1 line is left over, too few to reach line 2, and not written" <<<"$out" ||
  fail "short record not written: $out"

# A CR LF split between two blocks of the scan (1 MiB) is one line end:
# 61681 lines of 17 bytes put a CR in the block's last byte.
fld big "1,.dat,.xtr|1,1,3,0,1,0,0"
awk 'BEGIN { for (i = 0; i < 70000; i++) printf "%015d\r\n", i }' >"$work/big.dat"
run_check FlagQuoted --records 0 big
grep -qF "line ends: 70000 CR LF; 70000 lines in all" <<<"$out" && [ $status -eq 0 ] ||
  fail "line ends across blocks: status $status: $(grep 'line ends' <<<"$out")"

# Files the run cannot open, each with the reason and the file.
rm -rf "$work"/*
run_check FlagQuoted nosuch
expect missing-definitions 2 "nosuch.fld: cannot be opened for reading: no such file"
fld job "$ok2"
run_check FlagQuoted job
expect missing-data 2 "job.dat: cannot be opened for reading: no such file"
printf "$two" >"$work/job.TXT"
run_check FlagQuoted job.TXT
expect data-under-another-extension 2 "(the job's folder holds \"job.TXT\"; the header's data extension is \".dat\")"
rm -f "$work/job.TXT"
mkdir "$work/job.dat"
run_check FlagQuoted job
expect folder-as-data 2 "job.dat: cannot be opened for reading: it is a folder, not a file"
rmdir "$work/job.dat"
run_check FlagQuoted sub/job
expect missing-folder 2 "the folder sub does not exist"
# The letter-case fallback and a typed data extension, as the run takes them.
dat JOB "$two"
run_check FlagQuoted job
expect case-fallback 0 "found as \"JOB.dat\" (the name differs only in letter case)"
run_check FlagQuoted JOB.TXT
expect typed-extension 0 "the data extension \".TXT\" in the job's name is replaced by the header's \".dat\""
dat job "$two"
run_check FlagQuoted job
expect two-case-variants 0 "data         \"job.dat\": can be read"
rm -f "$work/job.dat"

# Permissions, checked as an ordinary user (root may read and write anything).
as_user() { "$@"; }
[ "$(id -u)" -eq 0 ] && as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if as_user true 2>/dev/null; then
  chmod 000 "$work/JOB.dat"
  out=$(cd "$work" && as_user "$build/FlagQuoted/harvel-check" JOB 2>/dev/null)
  status=$?
  err=$out
  expect unreadable-data 2 "cannot be opened for reading: permission denied"
  chmod 644 "$work/JOB.dat"
  mkdir "$work/ro" && cp "$work/job.fld" "$work/JOB.dat" "$work/ro/" && chmod 555 "$work/ro"
  out=$(cd "$work/ro" && as_user "$build/FlagQuoted/harvel-check" JOB 2>/dev/null)
  status=$?
  err=$out
  expect read-only-folder 2 "JOB.xtr: cannot be created: the current folder is read-only for you"
  chmod 755 "$work/ro"
fi

# Problems go to standard error too, unless it is where standard output goes.
fld q "1,.dat,.xtr|1,1,3,0,1,0,0"
dat q 'abc\tx\r\n'
both=$(cd "$work" && "$build/FlagQuoted/harvel-check" q 2>&1)
[ "$(grep -c "problem: q.dat line 1: 1 TAB" <<<"$both")" -eq 1 ] || fail "problems printed twice to one place:
$both"
run_check FlagQuoted --quiet q
[ "$(wc -l <<<"$out")" -le 4 ] && ! grep -q "Files" <<<"$out" || fail "--quiet prints more than the problems: $out"

# The preview's output lines are the real run's output, byte for byte: the
# example job, and a job of several output lines a record with joined fields.
preview_output() {  # the output lines of the preview, each ended by CR LF
  sed -n 's/^  output  |//p' <<<"$out" | sed 's/$/\r/'
}
fld multi "4,.dat,.xtr|1,1,3,0,2,0,1|1,4,2,0,1,0,1|2,2,3,0,3,0,0|3,1,2,0,4,0,0"
dat multi 'abcde\r\n-xyz\r\n--\r\nfghij\r\n-uvw\r\n--\r\nklmno\r\n-rst\r\n--\r\n'
cp "$source/examples/staff.fld" "$source/examples/staff.dat" "$work/"
for edition in FlagQuoted AutoQuoted; do
  for job in staff multi; do
    rm -f "$work/$job.xtr"
    (cd "$work" && setsid -w "$build/$edition/harvel" .dat .xtr .fld $job </dev/null >/dev/null 2>&1)
    cp "$work/$job.xtr" "$work/$job.real"
    rm -f "$work/$job.xtr"
    run_check $edition --records 100 $job
    preview_output >"$work/$job.preview"
    [ -s "$work/$job.real" ] && cmp -s "$work/$job.real" "$work/$job.preview" ||
      fail "$edition $job: preview differs from the run's output:
$(diff <(od -c "$work/$job.real") <(od -c "$work/$job.preview") | head)"
    # One record: the first record's output lines (two a record in the multi job).
    run_check $edition --records 1 --edition $edition $job
    lines=1
    [ $job == multi ] && lines=2
    [ "$(grep -c '^  record ' <<<"$out")" -eq 1 ] && cmp -s <(preview_output) <(head -n $lines "$work/$job.real") ||
      fail "$edition $job: --records 1 does not show the first record alone"
  done
  # The other edition's output when asked for.
  other=AutoQuoted
  [ $edition == AutoQuoted ] && other=FlagQuoted
  run_check $edition --edition $other --records 100 staff
  preview_output >"$work/staff.preview"
  cmp -s "$work/staff.preview" "$source/examples/expected/staff.$other.xtr" ||
    fail "$edition --edition $other: preview is not the $other output"
done

# Nothing is created or changed in the job's folder, whatever is checked.
rm -rf "$work"/*
fld same "1,.dat,.dat|1,1,3,0,1,0,0"
dat same "$two"
fld job "$ok2"
dat job "$two"
fld e5 "1,.dat,.xtr|1,0,3,0,1,0,0"
dat e5 "$two"
before=$(cd "$work" && stat -c '%n %s %y' . * && md5sum *)
for job in same job e5 nosuch job.TXT; do
  run_check FlagQuoted --records 5 $job
done
after=$(cd "$work" && stat -c '%n %s %y' . * && md5sum *)
[ "$before" == "$after" ] || fail "the folder changed:
$(diff <(echo "$before") <(echo "$after"))"

# Names the launcher or the file layer refuses rather than cut: the check
# tells what the run does, and the run does it. A job's name of 128 bytes,
# whose first 127 name a job that is there:
rm -rf "$work"/*
j127=$(printf 'j%.0s' {1..127})
fld "$j127" "$ok2"
dat "$j127" "$two"
run_check FlagQuoted "${j127}X"
expect tail-of-128-bytes 2 "the launcher would print \"File ${j127}X cannot be opened\" and run nothing"
grep -qF "longer than the 127 bytes a command line hands over" <<<"$out" || fail "tail-of-128-bytes: no reason: $out"
run_check FlagQuoted "  ${j127:2}X"  # the blanks before the name count
expect tail-with-leading-blanks 2 "the launcher would print \"File ${j127:2}X cannot be opened\""
run_check FlagQuoted "$j127"
[ $status -eq 0 ] || fail "tail of 127 bytes: status $status: $out"
# A data or output name over 255 bytes from the header's extension, while
# the file its first 255 bytes name is there.
long=$(printf 'x%.0s' {1..252})
for which in data output; do
  if [ $which = data ]; then
    fld long "1,.$long,.xtr|1,1,3,0,1,0,0"
  else
    fld long "1,.dat,.$long|1,1,3,0,1,0,0"
    dat long "$two"
  fi
  name="long.$long"
  printf "$two" >"$work/${name:0:255}"
  run_check FlagQuoted long
  expect "$which-name-of-257-bytes" 2 "the name is longer than 255 bytes, and a name is used whole or not at all"
  real=$(cd "$work" && setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld long </dev/null 2>&1)
  [ "$real" == "File long cannot be opened" ] || fail "$which name of 257 bytes: the run says [$real]"
  rm -f "$work"/long.*
done

# The command line.
run_check FlagQuoted
[ $status -eq 3 ] && grep -q "no job named" <<<"$err" || fail "no job: status $status [$err]"
run_check FlagQuoted --edition Plain job
[ $status -eq 3 ] && grep -q "FlagQuoted or AutoQuoted" <<<"$err" || fail "bad edition: status $status [$err]"
run_check FlagQuoted --records x job
[ $status -eq 3 ] || fail "bad --records: status $status"
run_check FlagQuoted -- --help
expect job-named-like-an-option 2 "--help.fld: cannot be opened"
out=$(cd "$work" && "$build/FlagQuoted/harvel-check" job 2>/dev/null >/dev/full)
[ $? -eq 3 ] || fail "a full disk for the report is not an error"

summary
