#!/usr/bin/env bash
# harvel-batch's command line: --help, wrong command lines told in words
# with status 2, a layout or output folder that cannot be used with status
# 1, and standard input left unread unless '-' is named.
# Usage: batch_usage_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
batch="$build/AutoQuoted/harvel-batch"
cp "$source/examples/staff.fld" "$source/examples/staff.dat" "$work/"
cd "$work" || exit 1

out=$("$batch" --help 2>"$work/stderr")
expect_eq "--help: status" 0 $?
expect_match "--help: usage on standard output" '^Usage: harvel-batch -f LAYOUT ' "$out"
expect_eq "--help: nothing on standard error" "" "$(cat "$work/stderr")"

expect_match "--version" '^harvel-batch [0-9]+\.[0-9]+\.[0-9]+ \(AutoQuoted edition\)$' "$("$batch" --version)"
"$batch" --help >/dev/full 2>/dev/null
expect_eq "--help to a full disk: status" 2 $?

# status | words on standard error | arguments
while IFS='|' read -r status words args; do
  # shellcheck disable=SC2086  # the arguments are split as written
  err=$("$batch" $args 2>&1 >/dev/null </dev/null)
  got=$?
  expect_eq "[$args]: status" "$status" "$got"
  expect_match "[$args]: message" "^harvel-batch: $words" "$err"
done <<'CASES'
2|no layout: name it with -f LAYOUT|staff.dat
2|no data file named|-f staff.fld
2|--trim, --header-from and --no-header go with --csv|-f staff.fld --trim staff.dat
2|--header-from and --no-header exclude each other|-f staff.fld --csv --no-header --header-from t.csv staff.dat
2|give --csv or --jsonl, not both|-f staff.fld --csv --jsonl staff.dat
2|--no-header goes with --csv: JSON Lines has no header line|-f staff.fld --jsonl --no-header staff.dat
2|'-' may be named only once|-f staff.fld - -
2|-j wants a number of jobs from 1 to 1024, not '0'|-f staff.fld -j 0 staff.dat
2|-j wants a number of jobs from 1 to 1024, not 'four'|-f staff.fld -j four staff.dat
2|unknown option '--bogus'|--bogus -f staff.fld staff.dat
2|option '-f' needs a value|-f
2|give --zero-based or --one-based, not both|-f staff.fld --zero-based --one-based staff.dat
1|the layout missing.fld cannot be opened: No such file or directory|-f missing.fld staff.dat
1|the layout table t.csv cannot be opened: No such file|-f staff.fld --csv --header-from t.csv staff.dat
1|the output folder nowhere cannot be used: No such file or directory|-f staff.fld -o nowhere staff.dat
1|the output folder staff.dat is not a folder|-f staff.fld -o staff.dat staff.dat
CASES
[ ! -e staff.xtr ] || fail "a refused command line still wrote an output"

# Standard input is left for whoever reads it next unless '-' is named.
left=$(printf 'typed ahead\n' | { "$batch" -f staff.fld staff.dat 2>/dev/null; cat; })
expect_eq "standard input untouched" "typed ahead" "$left"
expect_same_file "the job itself" "$source/examples/expected/staff.AutoQuoted.xtr" staff.xtr

summary
