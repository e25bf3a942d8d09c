# Streams named as the job's files, without a terminal: a FIFO, /dev/stdin
# and a file under /proc are read to their end, not taken as empty, and a
# writer into the FIFO is never cut off.
# Usage: streams_test.sh <build-dir> <source-dir>
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
cd "$work" || exit 1

cp "$source/examples/staff.fld" "$source/examples/staff.dat" .
for edition in FlagQuoted AutoQuoted; do
  expected=$source/examples/expected/staff.$edition.xtr
  launcher=$build/$edition/launcher
  harvel=$build/$edition/harvel

  # The data from a FIFO, written in pieces with pauses between them (the
  # run waits for each) while the launcher runs the job.
  mkfifo job.dat
  cp staff.fld job.fld
  { head -c 300 staff.dat; sleep 0.3; tail -c +301 staff.dat | head -c 200; sleep 0.3; tail -c +501 staff.dat; } >job.dat &
  writer=$!
  out=$(setsid -w "$launcher" job </dev/null 2>&1)
  status=$?
  wait $writer
  expect_eq "$edition FIFO data: writer's status" 0 $?
  expect_eq "$edition FIFO data: console" "   FINISHED..." "$out"
  expect_eq "$edition FIFO data: status" 0 "$status"
  expect_same_file "$edition FIFO data: output" "$expected" job.xtr
  rm -f job.*

  # The definitions from a FIFO too.
  mkfifo job.fld
  cp staff.dat job.dat
  cat staff.fld >job.fld &
  out=$(setsid -w "$harvel" .dat .xtr .fld job </dev/null 2>&1)
  status=$?
  wait
  expect_eq "$edition FIFO definitions: status" 0 "$status"
  expect_same_file "$edition FIFO definitions: output" "$expected" job.xtr
  rm -f job.*

  # /dev/stdin as the data file, fed by a pipe.
  cp staff.fld job.fld
  ln -s /dev/stdin job.dat
  out=$(cat staff.dat | setsid -w "$harvel" .dat .xtr .fld job 2>&1)
  status=$?
  expect_eq "$edition /dev/stdin data: status" 0 "$status"
  expect_same_file "$edition /dev/stdin data: output" "$expected" job.xtr
  rm -f job.*

  # A file of the kernel's, which says it holds 0 bytes: the program's own
  # command line, bytes 0 becoming blanks, in one field of a whole line.
  printf '1,.dat,.xtr\r\n1,1,255,0,1,0,0\r\n' >job.fld
  ln -s /proc/self/cmdline job.dat
  out=$(setsid -w "$harvel" .dat .xtr .fld job </dev/null 2>&1)
  status=$?
  expect_eq "$edition /proc data: status" 0 "$status"
  expect_eq "$edition /proc data: output" "$harvel .dat .xtr .fld job " "$(tr -d '\r\n"' <job.xtr)"
  rm -f job.*
done

# Megabytes through a FIFO, far more than the stream keeps behind its reads,
# give the same output as the same data in a regular file.
seq -f '%07.0f,abcdefghij' 1 400000 | sed 's/$/\r/' >big.dat
printf '2,.dat,.xtr\r\n1,1,7,0,3,0,0\r\n1,9,10,0,1,0,0\r\n' >big.fld
setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld big </dev/null >/dev/null 2>&1
mv big.xtr expected.xtr
mv big.dat big.data
mkfifo big.dat
cat big.data >big.dat &
out=$(setsid -w "$build/FlagQuoted/harvel" .dat .xtr .fld big </dev/null 2>&1)
status=$?
wait
expect_eq "a large FIFO: status" 0 "$status"
expect_eq "a large FIFO: output size" "$(stat -c %s expected.xtr)" "$(stat -c %s big.xtr)"
expect_same_file "a large FIFO: output" expected.xtr big.xtr

summary
