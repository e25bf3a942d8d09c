# The extractor at a real terminal: the prompt, the "cannot be opened"
# report, the finish message, and the files a run leaves behind.
# Usage: extractor_terminal_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
. "$source/tests/support/tmux.sh"

printf '1,.dat,.xtr\r\n1,1,3,0,1,0,1\r\n' > "$work/JOB.fld"
printf 'abcdef\r\nghijkl\r\n' > "$work/JOB.dat"
printf '1,.dat,.xtr\r\n1,1,3,0,1,0,1\r\n' > "$work/NODATA.fld"

for edition in FlagQuoted AutoQuoted; do
  harvel="$build/$edition/harvel"

  # Started on its own: the prompt, the "? " marker at column 16, the typed name.
  term_open "$edition-asked" 80x24 "$work" "" "" "$harvel"
  waitScreen '^Enter filename \?' && {
    expectCursor 17,0
    text "JOB"
    keys Enter
    expectEnd 0
    expectLine 1 "Enter filename ? JOB"
    expectLine 2 "   FINISHED..."
    [ -f "$work/JOB.xtr" ] || fail "no output file"
  }

  # An empty name: "File " and " cannot be opened" with nothing between.
  term_open "$edition-empty" 80x24 "$work" "" "" "$harvel"
  waitScreen '^Enter filename \?' && {
    keys Enter
    expectEnd 1
    expectLine 2 "File  cannot be opened"
  }

  # A missing data file: reported by base name, no output file created.
  rm -f "$work/NODATA.xtr"
  term_open "$edition-nodata" 80x24 "$work" "" "" "$harvel" .dat .xtr .fld NODATA
  expectEnd 1
  expectLine 1 "File NODATA cannot be opened"
  [ ! -e "$work/NODATA.xtr" ] || fail "output file created for a missing data file"
done

summary
