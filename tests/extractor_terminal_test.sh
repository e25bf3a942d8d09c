# The extractor at a real terminal: the prompt, the "cannot be opened"
# report, the finish message, and the files a run leaves behind.
# Usage: extractor_terminal_test.sh <build-dir> <source-dir>
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
. "$source/tests/support/tmux.sh"
work=$(mktemp -d)
trap 'term_stop; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '1,.dat,.xtr\r\n1,1,3,0,1,0,1\r\n' > "$work/JOB.fld"
printf 'abcdef\r\nghijkl\r\n' > "$work/JOB.dat"
printf '1,.dat,.xtr\r\n1,1,3,0,1,0,1\r\n' > "$work/NODATA.fld"

term_start || exit 1
term_run "cd '$work' && clear"
sleep 0.2

for edition in FlagQuoted AutoQuoted; do
  harvel="$build/$edition/harvel"

  # Started on its own: the prompt, the "? " marker at column 16, the typed name.
  term_clear
  term_run "$harvel; echo status=\$?"
  term_wait "Enter filename ?" || fail "$edition: no prompt"
  cursor=$(term_cursor)
  [ "$cursor" = "18 2" ] || fail "$edition: cursor after the prompt at [$cursor], want column 18 of row 2"
  term_keys -l "JOB"
  term_keys Enter
  term_wait_status >/dev/null || fail "$edition: run did not end"
  screen=$(term_screen)
  expected=$(printf '%s\n' "Enter filename ? JOB" "   FINISHED..." "status=0")
  [ "$(sed -n 2,4p <<<"$screen")" = "$expected" ] || fail "$edition: finish screen was [$screen]"
  [ -f "$work/JOB.xtr" ] || fail "$edition: no output file"

  # An empty name: "File " and " cannot be opened" with nothing between.
  term_clear
  term_run "$harvel; echo status=\$?"
  term_wait "Enter filename ?" || fail "$edition: no prompt"
  term_keys Enter
  term_wait_status >/dev/null || fail "$edition: run did not end"
  screen=$(term_screen)
  grep -qx "File  cannot be opened" <<<"$screen" || fail "$edition: empty name screen [$screen]"
  grep -qx "status=1" <<<"$screen" || fail "$edition: empty name status [$screen]"

  # A missing data file: reported by base name, no output file created.
  rm -f "$work/NODATA.xtr"
  term_clear
  term_run "$harvel .dat .xtr .fld NODATA; echo status=\$?"
  term_wait_status >/dev/null || fail "$edition: run did not end"
  screen=$(term_screen)
  grep -qx "File NODATA cannot be opened" <<<"$screen" || fail "$edition: missing data screen [$screen]"
  [ ! -e "$work/NODATA.xtr" ] || fail "$edition: output file created for a missing data file"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
