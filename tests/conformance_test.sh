# Keys typed ahead before the extractor starts, at a real terminal: they wait
# in the terminal's input while the extractor asks where the cursor is, and
# whatever they hold must neither be taken for the terminal's answer nor end
# the program other than the ordinary way.
# Usage: conformance_test.sh <build-dir> <source-dir>
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
command -v tmux >/dev/null || { echo "tmux is needed"; exit 1; }
. "$source/tests/support/tmux.sh"
work=$(mktemp -d)
trap 'term_stop; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '1,.dat,.xtr\r\n1,1,3,0,1,0,0\r\n' > "$work/JOB.fld"
printf 'abcdef\r\n' > "$work/JOB.dat"

term_start || exit 1
term_run "cd '$work' && clear"
sleep 0.2

for edition in FlagQuoted AutoQuoted; do
  harvel="$build/$edition/harvel"
  rm -f "$work/JOB.xtr" "$work/before" "$work/after"
  term_clear
  # While the shell sleeps, a pasted text that looks like a cursor report
  # with numbers far beyond any screen waits in the terminal's input.
  term_run "stty -g > before; sleep 1; $harvel; echo status=\$?; stty -g > after"
  sleep 0.3
  term_keys Escape
  term_keys -l '[99999999999;1R'
  # Whether those keys count as the terminal's late answer or as typing,
  # the program asks for the name and ends by its own rules.
  term_wait "Enter filename ?" || fail "$edition: no prompt"
  term_keys -l "JOB"
  term_keys Enter
  status=$(term_wait_status) || { fail "$edition: run did not end"; continue; }
  case $status in
    0 | 1) ;;
    *) fail "$edition: exit status $status: [$(term_screen)]" ;;
  esac
  for _ in $(seq 50); do [ -f "$work/after" ] && break; sleep 0.05; done
  cmp -s "$work/before" "$work/after" || fail "$edition: terminal settings not restored"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
