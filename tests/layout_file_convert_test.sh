#!/usr/bin/env bash
# A layout file of one record type says what the layout it was made from
# says: harvel-fld writes one from a layout table or a SAS statement, the
# definition file made from it is the same file, and harvel-batch's outputs
# from it are the same bytes, in both editions; a definition file given to
# harvel-fld --layout-file-out gives a layout file from which harvel-fld
# writes the same definition file again and harvel-batch the same rows. A
# wrong layout file, and a definition file no layout file says, is refused
# with its name, line and what to write, status 1, nothing written.
#
# Usage: layout_file_convert_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/support/checks.sh"
start_test "$1" "$2"
cd "$work" || exit 1

printf 'Variable,Start,End,Line,Label\r\nYEAR,2,5,1,Year of the survey\r\nSERIAL,6,13,1,\r\nAGE,1,3,2,Age "in years"\r\n' >survey.csv
printf 'INPUT #1 YEAR 2-5 SERIAL $ 6-13 #2 AGE 1-3;\n' >survey.sas
printf ' 2019ABC,1234\r\n042\r\n 2020DEF\r\n7\r\n' >survey.dat

for edition in FlagQuoted AutoQuoted; do
  fld="$build/$edition/harvel-fld"
  batch="$build/$edition/harvel-batch"
  need "$fld" "$batch" || continue
  for form in csv sas; do
    rm -rf out && mkdir out
    "$fld" --layout-file-out out/survey.toml -o out/from-form.fld survey.$form 2>/dev/null
    expect_eq "$edition $form: written" 0 $?
    "$fld" -o out/from-toml.fld out/survey.toml
    expect_eq "$edition $form: the layout file converts" 0 $?
    expect_same_file "$edition $form: the same definition file" out/from-form.fld out/from-toml.fld
    # What the table says beside a column is kept, quotes and all.
    [ $form = csv ] && expect_match "$edition: labels kept" 'label = "Age \\"in years\\""' "$(cat out/survey.toml)"
    for mode in "" --csv; do
      mkdir -p out/form out/toml
      "$batch" -f survey.$form $mode -o out/form survey.dat 2>/dev/null
      "$batch" -f out/survey.toml $mode -o out/toml survey.dat 2>/dev/null
      expect_eq "$edition $form ${mode:-plain}: finished" 0 $?
      expect_same_file "$edition $form ${mode:-plain}: the same output" out/form/survey.csv out/toml/survey.csv
      rm -rf out/form out/toml
    done
  done
done

# A definition file as harvel-fld writes one, code 4 marking a third line,
# and its layout file: the same definition file back, the same rows.
printf '4,.dat,.xtr\r\n1,1,3,0,3,0,0\r\n1,5,4,0,3,0,0\r\n2,2,6,0,5,0,0\r\n3,1,0,0,4,0,0\r\n' >job.fld
printf 'abc defg\r\nxyz12345\r\nzzz\r\nAB, DEFG\r\n1"3456\r\nq\r\n' >job.dat
for edition in FlagQuoted AutoQuoted; do
  fld="$build/$edition/harvel-fld"
  batch="$build/$edition/harvel-batch"
  need "$fld" "$batch" || continue
  rm -rf out && mkdir -p out/fld out/toml
  "$fld" --layout-file-out out/job.toml job.fld 2>out/notes
  expect_eq "$edition definition file: its layout file written" 0 $?
  expect_match "$edition definition file: the options that write it back" "--data-ext .dat --output-ext .xtr" \
    "$(cat out/notes)"
  "$fld" --data-ext .dat --output-ext .xtr -o out/back.fld out/job.toml 2>/dev/null
  expect_same_file "$edition definition file: the same one back" job.fld out/back.fld
  "$batch" -f job.fld --csv -o out/fld job.dat 2>/dev/null
  "$batch" -f out/job.toml --csv -o out/toml job.dat 2>/dev/null
  expect_same_file "$edition definition file: the same rows" out/fld/job.xtr out/toml/job.csv
done

fld="$build/FlagQuoted/harvel-fld"
batch="$build/FlagQuoted/harvel-batch"

# The types go across too: a SAS statement's, and every typed key of a
# layout file, written back by harvel-fld, give the same typed values.
printf 'input name $ 1-4 pay 5-10 .2 @11 born yymmdd8.;\n' >typed.sas
cat >typed.toml <<'EOF'
[[type]]
name = "r"
fields = [
  { name = "amt", start = 1, length = 5, type = "decimal", decimals = 2, sign = "zoned", missing = ["99999"] },
  { name = "day", start = 6, length = 6, type = "date", format = "YYMMDD", pivot = 1900 },
  { name = "ok", start = 12, length = 1, type = "boolean", true = ["J"], false = ["N"] },
  { name = "code", start = 13, length = 2, type = "integer", sign = "none", labels = { 1 = "one", 2 = "two" } },
  { name = "who", start = 15, length = 3, scale = 0 },
]
EOF
printf '0012J490102J01abc\r\n99999991231N02   \r\n' >typed.dat
printf 'ANNA00123420240229\r\n' >pay.dat
rm -rf out && mkdir -p out/a out/b
"$fld" --layout-file-out out/typed.toml -o out/typed.fld typed.toml 2>/dev/null
expect_eq "typed keys: written back" 0 $?
expect_match "typed keys: in the file written" 'sign = "zoned", missing = \["99999"\].*pivot = 1900.*true = \["J"\], false = \["N"\].*labels = \{ "1" = "one", "2" = "two" \}' \
  "$(tr -d '\n' <out/typed.toml)"
"$batch" -f typed.toml --typed --csv -o out/a typed.dat 2>/dev/null
"$batch" -f out/typed.toml --typed --csv -o out/b typed.dat 2>/dev/null
expect_eq "typed keys: the values" $'amt,day,ok,code,who\r\n-1.21,1949-01-02,true,1,abc\r\n,1999-12-31,false,2,   \r' "$(cat out/a/typed.csv)"
expect_same_file "typed keys: the same values from the file written back" out/a/typed.csv out/b/typed.csv
"$fld" --layout-file-out out/pay.toml -o out/pay.fld typed.sas 2>/dev/null
"$batch" -f typed.sas --typed --csv -o out/a pay.dat 2>/dev/null
"$batch" -f out/pay.toml --typed --csv -o out/b pay.dat 2>/dev/null
expect_eq "SAS types: the values" $'name,pay,born\r\nANNA,12.34,2024-02-29\r' "$(cat out/a/pay.csv)"
expect_same_file "SAS types: kept in the layout file" out/a/pay.csv out/b/pay.csv

field='fields = [ { name = "a", start = 1, length = 2 } ]'
printf '[[type]]\nname = "r"\n\nfields = [ { name = "a", start = 1, lenght = 2 } ]\n' >unknown.toml
printf '[[type]]\nname = "h"\nwhen = { prefix = "H" }\n%s\n[[type]]\nname = "d"\n%s\n' "$field" "$field" >two.toml
printf '[[type]]\nname = "h"\nwhen = { at = 1, equals = "H" }\n%s\n[[type]]\nname = "d"\nwhen = { at = 1, equals = "H" }\n%s\n' \
  "$field" "$field" >same.toml
printf '[[type]]\nname = "r"\nfields = [ { name = "a", start = 1, length = 2 ]\n' >syntax.toml
printf '2,.dat,.xtr\r\n1,1,3,0,2,0,0\r\n1,5,4,0,1,0,0\r\n' >joined.fld
printf '2,.dat,.xtr\r\n1,1,3,0,6,0,0\r\n1,5,4,0,1,0,0\r\n' >period.fld
printf '2,.dat,.xtr\r\n1,1,3,0,3,0,0\r\n1,2,4,0,1,0,0\r\n' >overlap.fld
printf '3,.dat,.xtr\r\n1,1,3,0,1,0,0\r\n2,1,4,0,3,0,0\r\n2,5,1,0,1,0,0\r\n' >rows.fld
# Case|expected words|command
while IFS='|' read -r what words command; do
  [ -n "$what" ] || continue
  rm -rf out && mkdir out
  eval "$command" >/dev/null 2>err
  expect_eq "$what: status" 1 $?
  expect_match "$what: says why" "$words" "$(cat err)"
  expect_eq "$what: nothing written" "" "$(ls out)"
done <<CASES
fld, unknown key|unknown.toml \(a layout file\) line 4: unknown key "lenght" in a field; the keys there are name, start, length, end|"$fld" -o out/x.fld unknown.toml
batch, unknown key|unknown.toml:4: unknown key "lenght"|"$batch" -f unknown.toml -o out survey.dat
fld, syntax|syntax.toml \(a layout file\) line 3: not TOML|"$fld" -o out/x.fld syntax.toml
fld, two types|two.toml \(a layout file\) has 2 record type\(s\).*harvel-batch -f|"$fld" -o out/x.fld two.toml
batch, never told apart|same.toml:5: the types h and d can never be told apart|"$batch" -f same.toml -o out survey.dat
fld, a value of two fields|joined.fld \(a field-definition file\) field 2 is written in one value with the field before it|"$fld" --layout-file-out out/x.toml joined.fld
fld, a period kept in the value|period.fld \(a field-definition file\) field 1 is followed by "\.", which harvel-batch keeps inside the value|"$fld" --layout-file-out out/x.toml period.fld
fld, overlapping fields|overlap.fld \(a field-definition file\) fields 1 and 2 overlap on line 1|"$fld" --layout-file-out out/x.toml overlap.fld
fld, two rows a record|rows.fld \(a field-definition file\) field 1 ends a row before the record's last field|"$fld" --layout-file-out out/x.toml rows.fld
fld, a definition file with another output|job.fld is a field-definition file already: give --layout-file-out FILE alone|"$fld" --layout-file-out out/x.toml -o out/x.fld job.fld
CASES
summary
