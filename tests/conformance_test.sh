# Keys typed ahead before the extractor starts, at a real terminal: they wait
# in the terminal's input while the extractor asks where the cursor is, and
# whatever they hold must neither be taken for the terminal's answer nor end
# the program other than the ordinary way.
# Usage: conformance_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
. "$source/tests/support/tmux.sh"

printf '1,.dat,.xtr\r\n1,1,3,0,1,0,0\r\n' > "$work/JOB.fld"
printf 'abcdef\r\n' > "$work/JOB.dat"

for edition in FlagQuoted AutoQuoted; do
  rm -f "$work/JOB.xtr"
  # While a second passes before the extractor starts, a pasted text that
  # looks like a cursor report with numbers far beyond any screen waits in
  # the terminal's input.
  term_open "$edition" 80x24 "$work" "" "" sh -c 'sleep 1; exec "$0"' "$build/$edition/harvel"
  sleep 0.3
  keys Escape
  text '[99999999999;1R'
  # Whether those keys count as the terminal's late answer or as typing,
  # the program asks for the name and ends by its own rules, and gives the
  # terminal its settings back.
  waitScreen "Enter filename \?" || continue
  text "JOB"
  keys Enter
  status=$(endStatus)
  if [ "$status" = 0 ] || [ "$status" = 1 ]; then
    expectEnd "$status"
  else
    fail "exit status $status"
  fi
done

summary
