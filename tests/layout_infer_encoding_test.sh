#!/usr/bin/env bash
# harvel-fld --infer drafts UTF-8 data by characters: the draft of a file of
# names padded by characters is the draft of its twin whose letters are all
# ASCII, and harvel-batch cuts the letters whole with it; harvel-fld notes
# that the data was read so.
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
err=$("$fld" --infer utf8.dat -o utf8.fld 2>&1 >/dev/null)
expect_eq "the draft by characters" "$(cat twin.fld)" "$(cat utf8.fld)"
expect_match "the note" "utf8.dat is UTF-8 and was read by characters" "$err"
"$batch" -f utf8.fld --csv --trim utf8.dat 2>/dev/null
expect_eq "the names whole, the numbers in their column" \
  $'c1,c2,c3,c4\r\n00000,"MÜLLER, JOSÉ",CITY0,00000.00\r\n00001,ΠΑΠΑΔΟΠΟΥΛΟΣ,CITY1,00001.50\r\n00002,"ЖУКОВ, ИВАН",CITY2,00003.00\r\n00003,王小明,CITY3,00004.50\r' \
  "$(head -5 utf8.csv)"

summary
