#!/usr/bin/env bash
# harvel-batch keeps the letters of data that is not plain ASCII: names
# padded by characters in code pages and in UTF-8 (fixtures made with
# iconv) come out in UTF-8 with every later column where it was; an EBCDIC
# file of fixed-length records equals its ASCII twin; bytes the encoding
# does not know are counted and placed; --encoding ascii is harvel's own
# output byte for byte; --output-encoding refuses what its set cannot hold.
# Usage: batch_encoding_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
batch=$build/FlagQuoted/harvel-batch
need iconv python3 "$batch" "$build/FlagQuoted/harvel"
cd "$work" || exit 1

# Columns: a number 1-3, a name 4-23 (20 characters), a code 24-27.
printf '3,.dat,.xtr\r\n1,1,3,0,3,0,0\r\n1,4,20,0,3,0,1\r\n1,24,4,0,1,0,0\r\n' >names.fld

# Lines of the names, padded by characters, in UTF-8 with CR LF ends, and
# the output harvel-batch must write for them.
padded() {
  python3 - "$@" <<'PYTHON'
import sys
names, kind = sys.argv[1:-1], sys.argv[-1]
for i, name in enumerate(names):
    if kind == "data":
        line = "%03d%s%04d\r\n" % (i, name.ljust(20), 1000 + i)
    else:
        line = '%03d,"%s",%04d\r\n' % (i, name.ljust(20), 1000 + i)
    sys.stdout.buffer.write(line.encode())
PYTHON
}

latin='MÜLLER, JOSÉ'
greek='ΠΑΠΑΔΟΠΟΥΛΟΣ, ΓΙΩΡΓΟΣ'
greek=${greek:0:20}
cyrillic='ЖУКОВ, ИВАН'
cjk='王小明'

# encoding, then the names that set can hold.
while IFS='|' read -r set names; do
  case=$set
  IFS=';' read -r -a list <<<"$names"
  padded "${list[@]}" data >utf8.dat
  padded "${list[@]}" out >expected.xtr
  iconv -f UTF-8 -t "$set" utf8.dat >"$set.dat" || { fail "iconv cannot make the fixture"; continue; }
  report=$("$batch" -f names.fld --encoding "$set" "$set.dat" 2>&1)
  expect_eq "the exit status" 0 $?
  expect_same_file "the letters kept, the code column unshifted" expected.xtr "$set.xtr"
  expect_match "no byte unknown" "finished -> $set.xtr"$'\n' "$report"
done <<EOF_SETS
CP850|$latin
WINDOWS-1252|$latin;SMITH, JOHN
ISO-8859-15|$latin;ÉLODIE Œ
ISO-8859-7|$greek
CP1251|$cyrillic
KOI8-R|$cyrillic
UTF-8|$latin;$greek;$cyrillic;$cjk
EOF_SETS
unset case

# The default finds UTF-8 and says so; the same file through standard input.
padded "$latin" "$greek" "$cyrillic" "$cjk" data >auto.dat
padded "$latin" "$greek" "$cyrillic" "$cjk" out >expected.xtr
report=$("$batch" -f names.fld auto.dat 2>&1)
expect_same_file "UTF-8 found by the default" expected.xtr auto.xtr
expect_match "the per-file line" "auto.xtr; read as UTF-8" "$report"
"$batch" -f names.fld - <auto.dat >stream.xtr 2>stream.err
expect_same_file "UTF-8 found in a stream" expected.xtr stream.xtr
expect_match "the stream's line" "read as UTF-8" "$(cat stream.err)"

# A code page under the default: its bytes are blanks, as harvel makes
# them, counted, and the likely fix is named.
padded "$latin" data | iconv -f UTF-8 -t CP1252 >cp.dat
cp cp.dat alone.dat
printf '3,.dat,.xtr\r\n1,1,3,0,3,0,0\r\n1,4,20,0,3,0,1\r\n1,24,4,0,1,0,0\r\n' >alone.fld
(exec "$build/FlagQuoted/harvel" .dat .xtr .fld alone </dev/null >/dev/null 2>&1)
report=$("$batch" -f names.fld cp.dat 2>&1)
expect_same_file "other bytes read as harvel reads them" alone.xtr cp.xtr
expect_match "the count and the fix" "2 bytes above 127 read as blanks.*--encoding cp1252" "$report"
printf '001A B                 1234 \xe9\xe8\r\n' >beyond.dat
expect_match "a regular file's bytes counted beyond the fields too" "2 bytes above 127 read as blanks" \
  "$("$batch" -f names.fld beyond.dat 2>&1)"
padded "$latin" data | iconv -f UTF-8 -t CP850 >dos.dat
expect_match "a DOS code page named" "look like a DOS code page: --encoding cp850" \
  "$("$batch" -f names.fld dos.dat 2>&1)"

# --encoding ascii is harvel's reading whatever the bytes: UTF-8, code
# page bytes, controls, byte 127.
{ cat auto.dat cp.dat; printf '001\tTAB\fFEED\x7f\x80\xff  \x01\x1f1234\r\n'; } >mixed.dat
cp mixed.dat alone.dat
(exec "$build/FlagQuoted/harvel" .dat .xtr .fld alone </dev/null >/dev/null 2>&1)
"$batch" -f names.fld --encoding ascii mixed.dat 2>/dev/null
expect_same_file "--encoding ascii against harvel" alone.xtr mixed.xtr

# Bytes the encoding does not know: each one U+FFFD, counted, the first
# placed by record, line and column.
printf '001AB\xffCD\xc3(\xe2\x82Z           1234\r\n002\xed\xa0\x80x                  5678\r\n' >bad.dat
report=$("$batch" -f names.fld --encoding utf-8 bad.dat 2>&1)
expect_match "UTF-8 faults counted and placed" \
  "4 characters not valid in UTF-8 read as U\+FFFD, at record 1 line 1 column 6, record 1 line 1 column 9, record 1 line 1 column 11, \.\.\." "$report"
expect_eq "replaced, the columns kept" \
  $'001,"AB\uFFFDCD\uFFFD(\uFFFDZ           ",1234\r\n002,"\uFFFDx                  ",5678\r' "$(cat bad.xtr)"
printf '001A\x81B                 1234\r\n' >undefined.dat
expect_match "a byte a code page leaves undefined" "1 character not valid in cp1252 read as U\+FFFD, at record 1 line 1 column 5" \
  "$("$batch" -f names.fld --encoding cp1252 undefined.dat 2>&1)"

# EBCDIC records of 30 bytes without line ends equal their ASCII twin;
# line-end bytes are data in them, and a short last record is reported.
printf '3,.dat,.xtr\r\n1,1,5,0,3,0,0\r\n1,6,20,0,3,0,1\r\n1,26,5,0,1,0,0\r\n' >fixed.fld
python3 - <<'PYTHON'
rows = [("00001", "SMITH, JOHN", "12.50"), ("00002", "O'BRIEN, PAT", "-3.25"), ("00003", "LEE {X} [Y]", "99.99")]
lines = ["%s%-20s%s" % row for row in rows]
open("twin.dat", "wb").write("".join(l + "\r\n" for l in lines).encode())
open("plain.txt", "wb").write("".join(lines).encode())
PYTHON
"$batch" -f fixed.fld twin.dat 2>/dev/null
for set in CP037 CP500 CP1047; do
  case=$set
  iconv -f ASCII -t "$set" plain.txt >"ebcdic-$set.dat"
  report=$("$batch" -f fixed.fld --encoding "$set" --record-length 30 "ebcdic-$set.dat" 2>&1)
  expect_same_file "EBCDIC against its ASCII twin" twin.xtr "ebcdic-$set.xtr"
  expect_match "nothing to report" "finished -> ebcdic-$set.xtr"$'\n' "$report"
done
unset case
head -c 85 ebcdic-CP037.dat >short.dat
report=$("$batch" -f fixed.fld --encoding cp037 --record-length 30 short.dat 2>&1)
expect_match "the short last record" "3 records, .*the last record holds only 25 bytes of 30" "$report"
printf 'ab\r\ncd\nef' >ends.dat
printf '1,.dat,.xtr\r\n1,1,5,0,1,0,1\r\n' >five.fld
"$batch" -f five.fld --record-length 5 ends.dat 2>/dev/null
expect_eq "line-end bytes as data, cleaned to blanks" $'"ab  c"\r\n"d ef"\r' "$(cat ends.xtr)"

# --output-encoding: the letters in the set, or the job fails at the first
# character it cannot hold, named with its place.
padded "$latin" data >one.dat
padded "$latin" out | iconv -f UTF-8 -t CP1252 >expected-cp.xtr
"$batch" -f names.fld --output-encoding cp1252 one.dat 2>/dev/null
expect_same_file "output in cp1252" expected-cp.xtr one.xtr
report=$("$batch" -f names.fld --output-encoding cp1252 auto.dat 2>&1)
expect_eq "a job that cannot be written fails" 2 $?
expect_match "its place named" "record 2 line 1 column 4: 'Π' \(U\+03A0\) cannot be written in cp1252" "$report"
report=$("$batch" -f names.fld --output-encoding cp037 one.dat 2>&1)
expect_eq "a set that changes ASCII is refused" 2 $?
expect_match "and why" "does not keep ASCII" "$report"

# Names iconv does not know, and sets of more than one byte a character.
for set in NO-SUCH-SET UTF-16 SHIFT_JIS; do
  report=$("$batch" -f names.fld --encoding "$set" one.dat 2>&1)
  expect_eq "$set refused" 2 $?
  expect_match "$set refused in words" "--encoding $set: the character set $set" "$report"
done

summary
