# The extractor from end to end without a terminal: the example job in both
# editions, the console texts, exit statuses and the files left behind.
# Usage: extractor_run_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"

# run <edition> <stdin text> <args...>: runs harvel in $work without a
# controlling terminal; sets $out (console text) and $status.
run() {
  local edition=$1 input=$2
  shift 2
  out=$(cd "$work" && printf '%s' "$input" | setsid -w "$build/$edition/harvel" "$@" 2>&1)
  status=$?
}

job() {  # job <name> <fld text, lines separated by |> <data text, lines by |>
  printf '%s' "$2" | tr '|' '\n' | sed 's/$/\r/' > "$work/$1.fld"
  printf '%s' "$3" | tr '|' '\n' | sed 's/$/\r/' > "$work/$1.dat"
}

for edition in FlagQuoted AutoQuoted; do
  # The example job gives exactly the expected output.
  cp "$source/examples/staff.fld" "$source/examples/staff.dat" "$work/"
  run $edition "" .dat .xtr .fld staff
  expect_eq "$edition example: console" "   FINISHED..." "$out"
  expect_eq "$edition example: status" 0 "$status"
  cmp -s "$work/staff.xtr" "$source/examples/expected/staff.$edition.xtr" ||
    fail "$edition example: output differs from examples/expected/staff.$edition.xtr"

  # Started on its own it asks; a typed data extension is replaced by the header's.
  job JOB "1,.dat,.xtr|1,1,3,0,1,0,1" "abcdef|ghi"
  rm -f "$work/JOB.xtr"
  run $edition $'JOB.TXT\n'
  expect_eq "$edition asked: console" $'Enter filename ? \n   FINISHED...' "$out"
  expect_eq "$edition asked: status" 0 "$status"
  [ -f "$work/JOB.xtr" ] || fail "$edition asked: no JOB.xtr"

  # Handed a base name of one blank: asked as if started on its own.
  rm -f "$work/JOB.xtr"
  run $edition $'JOB\n' .x .y .z " "
  expect_eq "$edition blank name: console" $'Enter filename ? \n   FINISHED...' "$out"
  [ -f "$work/JOB.xtr" ] || fail "$edition blank name: no JOB.xtr"

  # An empty typed name: the definition file is ".fld" and the report has two blanks.
  run $edition $'\n'
  expect_eq "$edition empty name: console" $'Enter filename ? \nFile  cannot be opened' "$out"
  expect_eq "$edition empty name: status" 1 "$status"

  # A name that starts with "." is not split.
  job .hidden "1,.dat,.xtr|1,1,2,0,1,0,0" "xyz"
  rm -f "$work/.hidden.xtr"
  run $edition $'.hidden\n'
  expect_eq "$edition .hidden: status" 0 "$status"
  expect_eq "$edition .hidden: output" "xy" "$(tr -d '\r"' < "$work/.hidden.xtr")"

  # A missing data file: reported, and an existing output file is left alone.
  job NODATA "1,.dat,.xtr|1,1,1,0,1,0,0" ""
  rm -f "$work/NODATA.dat"
  echo "keep me" > "$work/NODATA.xtr"
  run $edition "" .dat .xtr .fld NODATA
  expect_eq "$edition missing data: console" "File NODATA cannot be opened" "$out"
  expect_eq "$edition missing data: status" 1 "$status"
  expect_eq "$edition missing data: output kept" "keep me" "$(cat "$work/NODATA.xtr")"
  rm -f "$work/NODATA.xtr" "$work/NODATA.fld"
  run $edition "" .dat .xtr .fld NODATA
  expect_eq "$edition missing definitions: status" 1 "$status"
  [ ! -e "$work/NODATA.xtr" ] || fail "$edition missing data: output file created"

  # A start column of 0: the failure report, everything before it kept.
  job BAD "2,.dat,.xtr|1,1,2,0,3,0,0|1,0,2,0,1,0,0" "abc|def"
  run $edition "" .dat .xtr .fld BAD
  expect_eq "$edition start column 0: console" 'Error 5  at pgm-ctr: 124 ' "$out"
  expect_eq "$edition start column 0: status" 2 "$status"
  # The opening quote of the failing field is written before its text is taken.
  if [ $edition = FlagQuoted ]; then want="ab,"; else want='"ab","'; fi
  expect_eq "$edition start column 0: output" "$want" "$(cat "$work/BAD.xtr")"

  # An output name that comes out as the data's or the definitions' own is
  # refused before anything is cut: the input stays whole.
  for header in "1,.dat,.dat" "1,.dat,.fld"; do
    job SAME "$header|1,1,3,0,1,0,0" "abc|def"
    before=$(cat "$work/SAME.fld" "$work/SAME.dat" | md5sum)
    run $edition "" .dat .xtr .fld SAME
    expect_eq "$edition output $header: console" "File SAME cannot be opened" "$out"
    expect_eq "$edition output $header: status" 1 "$status"
    expect_eq "$edition output $header: input kept" "$before" "$(cat "$work/SAME.fld" "$work/SAME.dat" | md5sum)"
  done

  # No line in a record: the data is finished at once.
  job NOLINES "1,.dat,.xtr|0,1,2,0,3,0,0" "abc|def"
  run $edition "" .dat .xtr .fld NOLINES
  expect_eq "$edition no lines: console" "   FINISHED..." "$out"
  expect_eq "$edition no lines: status" 0 "$status"
  [ -f "$work/NOLINES.xtr" ] && [ ! -s "$work/NOLINES.xtr" ] || fail "$edition no lines: output not empty"

  # A full disk is a failure, never a finish.
  job FULL "1,.dat,.xtr|1,1,3,0,1,0,0" "abc|def"
  ln -sf /dev/full "$work/FULL.xtr"
  run $edition "" .dat .xtr .fld FULL
  expect_eq "$edition full disk: status" 2 "$status"
  case "$out" in
    *"Error 61  at pgm-ctr:"*) ;;
    *) fail "$edition full disk: console [$out]" ;;
  esac
  rm -f "$work/FULL.xtr"

  # An output whose close fails (a file system that reports write errors
  # only there): the failure report, never the finish message. A sanitizer
  # build must be the first library loaded, so it cannot take the fault.
  if [ $sanitized = no ]; then
    out=$(cd "$work" && HARVEL_FAILING_CLOSE=.xtr LD_PRELOAD="$build/tests/failing_close.so" \
      setsid -w "$build/$edition/harvel" .dat .xtr .fld staff </dev/null 2>&1)
    status=$?
    expect_eq "$edition failing close: console" "Error 72  at pgm-ctr: 132 " "$out"
    expect_eq "$edition failing close: status" 2 "$status"
    cmp -s "$work/staff.xtr" "$source/examples/expected/staff.$edition.xtr" ||
      fail "$edition failing close: the output written is not whole"
  fi
done

summary
