# Memory that runs out in the programs beside the run: each is given a job
# that needs far more memory than it has (a layout of 400,000 columns), under
# address-space limits (ulimit -v) from one where the program barely starts
# to one where the job is done. Every run ends in the program's own words and
# status (done, or "out of memory" with its failing status), never by a
# signal with a core, and leaves no temporary file behind.
# Usage: out_of_memory_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
# A sanitizer build reserves terabytes of address space for its shadow
# memory and cannot run under a limit at all.
if [ $sanitized = yes ]; then
  echo "SKIPPED: $build is a sanitizer build"
  exit 0
fi
need "$build/FlagQuoted/harvel-fld" "$build/FlagQuoted/harvel-batch"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
rows = ['name,start,length'] + ['c%d,%d,1' % (i, i + 1) for i in range(400000)]
open(work + '/wide.csv', 'w').write('\n'.join(rows) + '\n')
open(work + '/data.txt', 'w').write(('x' * 200 + '\r\n') * 50)
PY
mkdir "$work/out"

# sweep PROGRAM FAILURE-STATUS ARGS...: the job under rising limits.
sweep() {
  local program=$1 failing=$2 limit status out reported=no
  shift 2
  for ((limit = 8000; limit <= 400000; limit += 12000)); do
    # Below what the program needs to start at all, nothing is its own.
    (ulimit -v $limit && "$build/FlagQuoted/$program" --version) >/dev/null 2>&1 || continue
    out=$(cd "$work" && ulimit -v $limit && "$build/FlagQuoted/$program" "$@" 2>&1 </dev/null)
    status=$?
    if [ $status -gt 128 ]; then
      fail "$program under $limit KiB: ended by signal $((status - 128)): $out"
    elif [[ $out == *"out of memory"* ]]; then
      expect_eq "$program under $limit KiB: status" "$failing" "$status"
      expect_match "$program under $limit KiB: words" \
        "^$program: out of memory: the system gave no more memory" "$(grep 'out of memory' <<<"$out")"
      reported=yes
    fi
    if compgen -G "$work/.harvel-*" >/dev/null || compgen -G "$work/out/.harvel-*" >/dev/null; then
      fail "$program under $limit KiB: a temporary file was left behind"
      rm -f "$work"/.harvel-* "$work"/out/.harvel-*
    fi
  done
  expect_eq "$program: a limit was found where memory ran out and was told" yes $reported
}

sweep harvel-fld 1 wide.csv -o wide.fld
[ -e "$work/wide.fld" ] && fail "harvel-fld wrote wide.fld from a layout it could not hold"
sweep harvel-batch 2 -f wide.csv --csv -o out data.txt

summary
