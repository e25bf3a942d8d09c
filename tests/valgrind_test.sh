# The example job end to end under valgrind, in both editions, directly and
# through the launcher's hand-over, and the program's other ends (a file that
# cannot be opened, the failure report): no invalid read or write, no use of
# uninitialised memory, no leak, and the same output as without valgrind.
# Usage: valgrind_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
if ! command -v valgrind >/dev/null; then
  echo "SKIPPED: valgrind is not installed (.ci/run installs it)"
  exit 0
fi
# A sanitizer build keeps its own shadow memory, which valgrind cannot run.
if [ $sanitized = yes ]; then
  echo "SKIPPED: $build is a sanitizer build; valgrind runs on the plain build"
  exit 0
fi

# grind <what> <expected status> <program> <args...>: in $work, no terminal.
grind() {
  local what=$1 expected=$2
  shift 2
  out=$(cd "$work" && setsid -w valgrind -q --error-exitcode=99 --leak-check=full \
    --trace-children=yes --log-file="$work/valgrind.log" "$@" </dev/null 2>&1)
  status=$?
  if [ -s "$work/valgrind.log" ]; then
    fail "$what: valgrind reports:"
    cat "$work/valgrind.log"
  fi
  [ "$status" -eq "$expected" ] || fail "$what: status $status, expected $expected"
  rm -f "$work/valgrind.log"
}

for edition in FlagQuoted AutoQuoted; do
  cp "$source/examples/staff.fld" "$source/examples/staff.dat" "$work/"
  grind "$edition example" 0 "$build/$edition/harvel" .dat .xtr .fld staff
  [ "$out" == "   FINISHED..." ] || fail "$edition example: console [$out]"
  cmp -s "$work/staff.xtr" "$source/examples/expected/staff.$edition.xtr" ||
    fail "$edition example: output differs from examples/expected/staff.$edition.xtr"

  rm -f "$work/staff.xtr"
  grind "$edition example through the launcher" 0 "$build/$edition/launcher" staff
  cmp -s "$work/staff.xtr" "$source/examples/expected/staff.$edition.xtr" ||
    fail "$edition launcher: output differs from examples/expected/staff.$edition.xtr"

  grind "$edition missing job" 1 "$build/$edition/harvel" .dat .xtr .fld nosuchjob
  printf '1,.dat,.xtr\r\n1,0,3,0,1,0,0\r\n' >"$work/bad.fld"
  printf 'abc\r\n' >"$work/bad.dat"
  grind "$edition failure report" 2 "$build/$edition/harvel" .dat .xtr .fld bad
done

summary
