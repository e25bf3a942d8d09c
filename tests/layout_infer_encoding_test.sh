#!/usr/bin/env bash
# harvel-fld --infer drafts UTF-8 data by characters: the draft of a file of
# names padded by characters is the draft of its twin whose letters are all
# ASCII, and harvel-batch cuts the letters whole with it; harvel-fld notes
# that the data was read so, and its draft counts characters. --encoding
# reads as harvel-batch's does: a code page's letters are text, so names
# whose letters above 127 stand at one place in every record stay one
# column; ascii reads UTF-8 by bytes, for --infer and --data alike.
# Usage: layout_infer_encoding_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
fld=$build/FlagQuoted/harvel-fld
batch=$build/FlagQuoted/harvel-batch
need python3 "$fld" "$batch"
cd "$work" || exit 1

python3 - <<'PYTHON'
names = ["MÜLLER, JOSÉ", "ΠΑΠΑΔΟΠΟΥΛΟΣ", "ЖУКОВ, ИВАН", "王小明", "SMITH, JOHN", "LEFÈVRE, HÉLÈNE"]
def lines(twin):
    for r in range(40):
        name = names[r % len(names)]
        if twin:
            name = "".join(c if c < "\x80" else "X" for c in name)
        yield "%05d %s %s %08.2f\r\n" % (r, name.ljust(20), ("CITY%d" % r).ljust(10), r * 1.5)
open("utf8.dat", "wb").write("".join(lines(False)).encode())
open("twin.dat", "wb").write("".join(lines(True)).encode())
PYTHON

"$fld" --infer twin.dat -o twin.fld >/dev/null 2>&1
err=$("$fld" --infer utf8.dat -o utf8.fld 2>&1)
expect_eq "the draft by characters" "$(cat twin.fld)" "$(cat utf8.fld)"
expect_match "the note" "utf8.dat is UTF-8 and was read by characters" "$err"
"$batch" -f utf8.fld --csv --trim utf8.dat 2>/dev/null
expect_eq "the names whole, the numbers in their column" \
  $'c1,c2,c3,c4\r\n00000,"MÜLLER, JOSÉ",CITY0,00000.00\r\n00001,ΠΑΠΑΔΟΠΟΥΛΟΣ,CITY1,00001.50\r\n00002,"ЖУКОВ, ИВАН",CITY2,00003.00\r\n00003,王小明,CITY3,00004.50\r' \
  "$(head -5 utf8.csv)"

expect_match "the draft counts characters" "The line: 46 characters at most" "$err"
expect_match "a field's place in characters" "field l1c2 at characters 7 to 21" "$err"

# Names whose second letter is above 127 in every record: read by default,
# that place is blank in every record and cuts the names in two.
python3 - <<'PYTHON'
names = ["MÜLLER", "MÖLLER", "MÄRZ", "MÜHLE", "MÉNARD"]
def rows(twin):
    for r in range(40):
        name = names[r % len(names)]
        if twin:
            name = "".join(c if c < "\x80" else "X" for c in name)
        yield "%05d %-10s %-8s %06.1f\r\n" % (r, name, "CITY%d" % (r % 7), r * 2.5)
for page in ("cp1252", "cp850"):
    open(page + ".dat", "wb").write("".join(rows(False)).encode(page))
open("pagetwin.dat", "wb").write("".join(rows(True)).encode())
PYTHON
"$fld" --infer pagetwin.dat -o pagetwin.fld >/dev/null 2>&1
for page in cp1252 cp850; do
  err=$("$fld" --infer $page.dat -o $page-auto.fld 2>&1 >/dev/null)
  expect_match "$page read by default: the note names the likely code page" "give --encoding $page " "$err"
  check "$page read by default: the names cut in two" test "$(cat $page-auto.fld)" != "$(cat pagetwin.fld)"
  err=$("$fld" --infer $page.dat --encoding $page -o $page.fld 2>&1)
  expect_eq "$page: the draft of the ASCII twin" "$(cat pagetwin.fld)" "$(cat $page.fld)"
  expect_match "$page: the note" "$page.dat was read in $page, one byte a column" "$err"
  expect_match "$page: the draft counts bytes" "field l1c2 at bytes 7 to 12" "$err"
  "$batch" -f $page.fld --encoding $page --csv --trim $page.dat 2>/dev/null
  expect_eq "$page: harvel-batch cuts the names whole" $'c1,c2,c3,c4\r\n00000,MÜLLER,CITY0,0000.0\r\n00001,MÖLLER,CITY1,0002.5\r' \
    "$(head -3 $page.csv)"
done

# --encoding ascii reads UTF-8 by bytes, as harvel does; utf-8 as found.
"$fld" --infer utf8.dat --encoding utf-8 -o utf8-named.fld >/dev/null 2>&1
expect_eq "--encoding utf-8: the draft by characters" "$(cat utf8.fld)" "$(cat utf8-named.fld)"
err=$("$fld" --infer utf8.dat --encoding ascii -o utf8-bytes.fld 2>&1 >/dev/null)
check "--encoding ascii: another draft" test "$(cat utf8-bytes.fld)" != "$(cat utf8.fld)"
check "--encoding ascii: no note of characters" test "${err/read by characters/}" == "$err"

# --data: a line of 250 characters is one piece by characters, two of its
# 260 bytes by bytes.
python3 - <<'PYTHON'
line = "É" * 10 + "x" * 240
open("long.dat", "wb").write(("%s\r\n" % line * 3).encode())
open("long.csv", "w").write("column,start,length\nhead,1,4\n")
PYTHON
"$fld" long.csv --data long.dat >long-chars.fld 2>/dev/null
"$fld" long.csv --data long.dat --encoding ascii >long-bytes.fld 2>/dev/null
expect_eq "--data by characters: a record of one line as read" $'1,.dat,.csv\r\n1,1,4,0,1,0,0\r' "$(cat long-chars.fld)"
expect_eq "--data --encoding ascii: a record of two lines as read" $'2,.dat,.csv\r\n1,1,4,0,5,0,0\r\n2,1,0,0,4,0,0\r' \
  "$(cat long-bytes.fld)"

"$fld" --infer utf8.dat --encoding no-such-set >/dev/null 2>err.txt
expect_eq "an unknown set: status" 2 $?
expect_match "an unknown set: says so" "--encoding no-such-set: the character set no-such-set is not known" "$(cat err.txt)"
"$fld" long.csv --encoding cp1252 >/dev/null 2>err.txt
expect_eq "--encoding without data: status" 2 $?

summary
