#!/usr/bin/env bash
# harvel-batch with a layout of record types, on small files of the kinds
# that need them: a bank file whose entries take one of two layouts by their
# batch header's class and carry its company, with a trailer of two lines; a
# printed report with page headings of varying length, a section and
# continued lines; a make/model/trim listing of three levels. Every output is
# compared with a plain slicing of the lines it came from
# (record_types/expected.py); then the choice of types with --type, the
# rejects under --strict, and the report line.
#
# Usage: record_types_run_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/support/checks.sh"
start_test "$1" "$2"
cd "$work" || exit 1
expected="$source/tests/record_types/expected.py"

cat >bank.toml <<'LAYOUT'
[[type]]
name = "batch"
when = { at = 1, equals = "5" }
fields = [
  { name = "company", start = 2, length = 8 },
  { name = "class", start = 10, end = 12 },
]

[[type]]
name = "ppd"
parent = "batch"
carry = ["company"]
when = [ { at = 1, equals = "6" }, { parent_field = "class", equals = "PPD" } ]
fields = [ { name = "amount", start = 2, length = 6 }, { name = "payee", start = 8, length = 10 } ]

[[type]]
name = "ccd"
parent = "batch"
carry = ["company", "class"]
when = [ { at = 1, equals = "6" }, { parent_field = "class", equals = "CCD" } ]
fields = [ { name = "account", start = 2, length = 4 }, { name = "amount", start = 6, length = 6 } ]

[[type]]
name = "trailer"
when = { at = 1, equals = "9" }
lines = 2
fields = [ { name = "count", start = 2, length = 4 }, { name = "total", line = 2, start = 1, length = 8 } ]

[[skip]]
name = "blank"
when = { blank = true }
LAYOUT
# A payee with a comma and quotes, a tab, an entry too short for its fields,
# an entry before any batch (a reject), a stray line, a trailer of two lines.
printf '%s\r\n' '6000001before any batch' '5ACME    PPD' '6000100Smith, J' $'6000200Doe "X"\tZ' '' '   ' \
  '5BETA    CCD' '61234000300' '7junk' '6999' '90003' '00000600' >jan.dat

cat >report.toml <<'LAYOUT'
[[skip]]
name = "heading"
page_break = { at = 1, equals = "1" }
through = { prefix = " ---" }

[[skip]]
name = "outside"
section_start = { prefix = " BEGIN" }
section_end = { prefix = " END" }

[[type]]
name = "item"
fields = [
  { name = "name", start = 2, length = 10 },
  { name = "qty", start = 13, length = 4 },
  { name = "price", start = 18, length = 5 },
]

[[type]]
name = "more"
continues = "item"
when = { prefix = "+" }
fields = [ { name = "name", start = 2, length = 10 }, { name = "note", start = 13, length = 20 } ]
LAYOUT
# Headings of 3 and 5 lines, the second page break inside the section and
# between an item and its continuation.
printf '%s\r\n' '1STOCK REPORT           PAGE 1' ' NAME       QTY  PRICE' ' ---------- ---- -----' \
  ' notes before the section' ' BEGIN' ' bolt       0012 00.25' '+long      in bins' ' nut        0100 00.05' \
  '1STOCK REPORT           PAGE 2' ' 2026-01-31' ' (continued)' ' NAME       QTY  PRICE' ' ---------- ---- -----' \
  '+ -steel   ' ' washer     0007 00.10' ' END' ' totals 0119' ' BEGIN' ' rivet      0003 01.00' ' END' >stock.dat

cat >cars.toml <<'LAYOUT'
[[type]]
name = "make"
when = { prefix = "MAKE " }
fields = [ { name = "make", start = 6, length = 12 } ]

[[type]]
name = "trim"
parent = "model"
carry = ["make", "model"]
when = { prefix = "    " }
fields = [ { name = "trim", start = 5, length = 8 }, { name = "price", start = 14, length = 6 } ]

[[type]]
name = "model"
parent = "make"
carry = ["make"]
fields = [ { name = "model", start = 3, length = 10 }, { name = "mpg", start = 14, length = 3 } ]
LAYOUT
printf '%s\r\n' 'MAKE Toyota' '  Corolla    032' '    LE       21000' '    XSE      25000' '  Prius      052' \
  'MAKE Honda' '  Civic      036' '    Sport    24000' >cars.dat

for edition in FlagQuoted AutoQuoted; do
  batch="$build/$edition/harvel-batch"
  need "$batch" || continue
  for job in bank:jan report:stock cars:cars; do
    fixture=${job%%:*} data=${job#*:}
    rm -rf out && mkdir out
    "$batch" -f $fixture.toml -o out $data.dat 2>err
    expect_eq "$edition $fixture: finished" 0 $?
    expect_eq "$edition $fixture: each output a slicing of its lines" "" "$(python3 "$expected" $fixture $data.dat out)"
    expect_eq "$edition $fixture: no temporary left" "" "$(ls -A out | grep '^\.')"
  done
done

batch="$build/FlagQuoted/harvel-batch"
rm -rf out && mkdir out
"$batch" -f cars.toml -o out cars.dat 2>/dev/null
"$batch" -f bank.toml -o out jan.dat 2>err
expect_match "the line counts by type and rule" \
  'jan.dat: 7 records \(batch 2, ppd 2, ccd 2, trailer 1; skipped: blank 2; 2 rejected\).* finished -> out/jan.TYPE.csv for each type, rejects in out/jan.rejects' \
  "$(cat err)"
expect_eq "rejects with their line numbers" $'1: unmatched line: 6000001before any batch\r\n9: unmatched line: 7junk\r' "$(cat out/jan.rejects)"

# Lines ended by LF alone are read as the batch reads them: the same rows.
mkdir out/lf
tr -d '\r' <cars.dat >out/lf/cars.dat
"$batch" -f cars.toml -o out/lf out/lf/cars.dat 2>/dev/null
for type in make model trim; do
  expect_same_file "LF line ends: $type" out/cars.$type.csv out/lf/cars.$type.csv
done

# --type writes the types named; --csv --trim and --no-header apply.
rm -rf out && mkdir out
"$batch" -f bank.toml --type ccd --type ppd --csv --trim --no-header -o out jan.dat 2>/dev/null
expect_eq "--type: status" 0 $?
expect_eq "--type: only those types" "jan.ccd.csv jan.ppd.csv jan.rejects" "$(cd out && echo *)"
expect_eq "--trim, --no-header" $'ACME,000100,"Smith, J"\r\nACME,000200,"Doe ""X"" Z"\r' "$(cat out/jan.ppd.csv)"

# --strict: the lines nothing takes fail the job, status 1; the rejects are
# kept to be seen, no type's output is written and an earlier one stays.
rm -rf out && mkdir out
printf 'earlier\r\n' >out/jan.ppd.csv
"$batch" -f bank.toml --strict -o out jan.dat 2>err
expect_eq "--strict: status" 1 $?
expect_match "--strict: says why" 'refused under --strict: 2 lines no record type takes, written to out/jan.rejects' "$(cat err)"
expect_eq "--strict: only the rejects written" "jan.ppd.csv jan.rejects" "$(cd out && echo *)"
expect_eq "--strict: the earlier output left" $'earlier\r' "$(cat out/jan.ppd.csv)"
"$batch" -f cars.toml --strict -o out cars.dat 2>/dev/null
expect_eq "--strict, every line taken: status" 0 $?

# A line longer than the 255 bytes the line reading gives at a time is one
# line again: a field across byte 255, and a line of exactly 255 bytes.
python3 - <<'MAKE'
lines = [b'W' + b'a' * 250 + b'0123456789' + b'z' * 40, b'W' + b'b' * 254, b'Wshort', b'X' * 600]
open('wide.dat', 'wb').write(b''.join(line + b'\r\n' for line in lines))
MAKE
printf '[[type]]\nname = "w"\nwhen = { prefix = "W" }\nfields = [ { name = "cross", start = 250, length = 14 }, { name = "end", start = 300, length = 5 } ]\n' >wide.toml
rm -rf out && mkdir out
"$batch" -f wide.toml -o out wide.dat 2>/dev/null
expect_eq "long lines: rows" $'cross,end\r\naa0123456789zz,zz\r\nbbbbbb,\r\n,\r' "$(cat out/wide.w.csv)"
expect_eq "long lines: one reject of 600 bytes" "4: unmatched line: $(printf 'X%.0s' $(seq 600))" "$(tr -d '\r' <out/wide.rejects)"

# The example job of several record types writes what examples/expected holds.
rm -rf out && mkdir out
"$batch" -f "$source/examples/payments.toml" -o out "$source/examples/payments.dat" 2>/dev/null
expect_eq "example: status" 0 $?
expect_eq "example: the files" "$(cd "$source/examples/expected/payments" && echo *)" "$(cd out && echo *)"
for f in "$source"/examples/expected/payments/*; do
  expect_same_file "example: $(basename "$f")" "$f" "out/$(basename "$f")"
done

# harvel-check explains a layout file over the data: counts, a type never
# seen, lines two types take, rejects, a preview; status 1 for findings.
check="$build/FlagQuoted/harvel-check"
if need "$check"; then
  printf '[[type]]\nname = "a"\nwhen = { prefix = "A" }\nfields = [ { name = "x", start = 2, length = 2 } ]\n[[type]]\nname = "b"\nwhen = { at = 2, equals = "B" }\nfields = [ { name = "y", start = 1, length = 3 } ]\n[[type]]\nname = "c"\nwhen = { prefix = "C" }\nfields = [ { name = "z", start = 1, length = 1 } ]\n' >two.toml
  printf 'AB1\r\nXB2\r\nAQ3\r\nAB4\r\n??\r\n' >two.dat
  "$check" --layout two.toml --records 1 two.dat >report 2>&1
  expect_eq "check: findings give status 1" 1 $?
  expect_match "check: counts" $'  a: 3 records\n  b: 1 record\n  c: never seen' "$(cat report)"
  expect_match "check: two types" 'Taken by two types: 2 lines \(the first on line 1\) pass the tests of a and of b; a takes them' "$(cat report)"
  expect_match "check: rejects" $'No type takes 1 line .*\n  5:\?\?' "$(cat report)"
  expect_match "check: preview" $'  a: x=\[B1\]\n  b: y=\[XB2\]' "$(cat report)"
  "$check" --layout cars.toml cars.dat >report 2>&1
  expect_eq "check: nothing found gives 0" 0 $?
  "$check" --layout bank.toml >report 2>&1
  expect_eq "check: no data named" 3 $?
fi

# Wrong command lines.
while IFS='|' read -r what words command; do
  [ -n "$what" ] || continue
  eval "$command" >/dev/null 2>err
  expect_eq "$what: status" 2 $?
  expect_match "$what: says why" "$words" "$(cat err)"
done <<CASES
unknown type|--type wire: the layout bank.toml has no such record type; its types are batch, ppd, ccd, trailer|"$batch" -f bank.toml --type wire -o out jan.dat
a continuation is no type of its own|--type more: .* its types are item|"$batch" -f report.toml --type more -o out stock.dat
standard input|name the data files, not '-'|"$batch" -f bank.toml - <jan.dat
--type with one record|--type goes with a layout file of record types|printf 'a,1,2\\\\n' >one.csv; "$batch" -f one.csv --type a -o out jan.dat
CASES
summary
