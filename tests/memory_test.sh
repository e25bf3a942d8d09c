# Memory that runs out, at any point of a run: the address space is limited
# (ulimit -v) to each size from one too small to load the program to one
# that runs the whole job, in small steps. Every run ends the program's own
# way (finished, "cannot be opened", or the failure report of code 7),
# never by a signal, and an output file holds the start of the job's output.
# Usage: memory_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
# A sanitizer build reserves terabytes of address space for its shadow
# memory and cannot run under a limit at all.
if [ $sanitized = yes ]; then
  echo "SKIPPED: $build is a sanitizer build"
  exit 0
fi

cp "$source/examples/staff.fld" "$source/examples/staff.dat" "$work/"
expected=$source/examples/expected/staff.FlagQuoted.xtr

for program in harvel launcher; do
  if [ $program = harvel ]; then args=(.dat .xtr .fld staff); place=141; else args=(staff); place='20[12]|141'; fi
  finished=no reported=no
  for ((limit = 3000; limit <= 12000; limit += 8)); do
    rm -f "$work/staff.xtr"
    out=$(cd "$work" && ulimit -v $limit && setsid -w "$build/FlagQuoted/$program" "${args[@]}" </dev/null 2>&1)
    status=$?
    what="$program under $limit KiB"
    case $status in
      0)
        expect_eq "$what: console" "   FINISHED..." "$out"
        expect_same_file "$what: output" "$expected" "$work/staff.xtr"
        finished=yes
        ;;
      1) expect_eq "$what: console" "File staff cannot be opened" "$out" ;;
      2)
        expect_match "$what: console" '^Error 7  at pgm-ctr: ('"$place"') $' "$out"
        reported=yes
        ;;
      127) expect_match "$what: the loader's refusal" 'error while loading shared libraries|cannot allocate' "$out" ;;
      *) fail "$what: exit status $status, console [$out]" ;;
    esac
    if [ -f "$work/staff.xtr" ] && ! cmp -s -n "$(stat -c %s "$work/staff.xtr")" "$work/staff.xtr" "$expected"; then
      fail "$what: the output is not the start of the job's output"
    fi
    [ $finished = yes ] && break
  done
  expect_eq "$program: a limit was found where the job finishes" yes $finished
  expect_eq "$program: a limit was found where memory ran out and was reported" yes $reported
done

# Peak resident memory stays under 8 MiB whatever the input's size: a large
# input is read a window at a time and let go of behind, the output written
# from one buffer. GNU time measures it from a process of its own, small,
# whose memory before the exec the count includes.
if [ ! -x /usr/bin/time ]; then
  echo "SKIPPED: the peak resident memory, without /usr/bin/time"
else
  printf '2,.dat,.xtr\r\n1,1,20,0,3,0,0\r\n1,30,40,0,1,0,0\r\n' >"$work/big.fld"
  for megabytes in 1 48; do
    python3 -c "
import sys
line = b''.join(bytes([33 + (i * 7) % 90]) for i in range(98)) + b'\\r\\n'
open(sys.argv[1], 'wb').write(line * (int(sys.argv[2]) * 10000))" "$work/big.dat" $megabytes
    (cd "$work" && /usr/bin/time -f %M -o "$work/peak" "$build/FlagQuoted/harvel" .dat .xtr .fld big </dev/null >/dev/null)
    peak=$(tail -n 1 "$work/peak")
    expect_eq "$megabytes MB input: the output is complete" $((megabytes * 10000 * 63)) "$(stat -c %s "$work/big.xtr")"
    expect_match "$megabytes MB input: peak resident memory measured" '^[0-9]+$' "$peak"
    [ "${peak:-99999}" -lt 8192 ] 2>/dev/null || fail "$megabytes MB input: peak resident memory $peak KiB, not under 8 MiB"
    echo "$megabytes MB input: peak resident memory $peak KiB"
  done
fi

summary
