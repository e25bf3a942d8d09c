#!/usr/bin/env bash
# harvel-check at a real terminal: the preview's fields are coloured and the
# problems are shown once (standard error is the same terminal); through a
# pipe there is no escape sequence at all. The terminal's settings are never
# touched.
# Usage: checker_terminal_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
. "$source/tests/support/tmux.sh"

printf '2,.dat,.xtr\r\n1,1,3,0,3,0,0\r\n1,5,3,0,1,0,0\r\n' >"$work/job.fld"
printf 'abc\tdef\r\nghi jkl\r\n' >"$work/job.dat"

term_open colour 120x40 "$work" "" "" "$build/FlagQuoted/harvel-check" --records 1 job
expectEnd 1
coloured=$(T capture-pane -p -e -t "=$case:")
# Field 1's text on its background colour, then field 2's (tmux shows the
# foreground and the background as two sequences).
expect_match "field 1 coloured" $'line 1  \\|\x1b\\[30m\x1b\\[41mabc' "$coloured"
expect_match "field 2 coloured" $'\x1b\\[42mdef' "$coloured"
expect_eq "the problem shown once" 1 "$(screen | grep -c 'problem: job.dat line 1: 1 TAB')"

# At a narrow terminal a finding goes on in indented lines, broken at blanks.
term_open narrow 60x40 "$work" "" "" "$build/FlagQuoted/harvel-check" --records 0 job
expectEnd 1
expect_match "a finding wrapped" $'  problem: job.dat line 1: 1 TAB \\(line 1\\): each becomes one\n      blank,' "$(screen)"

plain=$(cd "$work" && "$build/FlagQuoted/harvel-check" --records 1 job 2>&1 | od -An -c)
[[ "$plain" == *033* ]] && fail "escape sequences through a pipe"

summary
