#!/usr/bin/env bash
# A slow feed through the run and through harvel-batch's standard streams:
# records from a stream that stays open reach the output as they arrive
# (within a second), the output exists from the
# moment the run opens it, and an end signal while the run waits for more
# keeps every record that has arrived.
#
# Usage: stream_feed_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/support/checks.sh"
start_test "$1" "$2"
cd "$work" || exit 1
printf '1,.dat,.xtr\r\n1,1,6,0,1,0,0\r\n' >job.fld

# Waits up to 1 s for `file` to hold `want` lines; prints how many it holds.
lines_within_a_second() {
  local file=$1 want=$2 n=0 tries
  for tries in $(seq 1 20); do
    n=$( [ -e "$file" ] && tr -cd '\n' <"$file" | wc -c || echo 0)
    [ "$n" -ge "$want" ] && break
    sleep 0.05
  done
  echo "$n"
}

# (Ctrl+C at a terminal is tried by the console session test.)
for signal in TERM HUP; do
  rm -f job.dat job.xtr
  mkfifo job.dat
  # The writer keeps the FIFO open after its 10 records.
  { for n in $(seq 100001 100010); do printf '%s\r\n' "$n"; done; exec sleep 30; } >job.dat &
  writer=$!
  setsid "$build/FlagQuoted/harvel" .dat .xtr .fld job </dev/null >console.out 2>&1 &
  run=$!
  expect_eq "SIG$signal: the 10 records that arrived are in the output within a second" 10 \
    "$(lines_within_a_second job.xtr 10)"
  kill -"$signal" "$run"
  wait "$run" 2>/dev/null
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  expect_eq "SIG$signal: every record that arrived is kept" "$(seq 100001 100010)" "$(tr -d '\r' <job.xtr)"
done

# The same feed through harvel-batch's standard streams, in the edition's
# form and as CSV: each record is on standard output as it arrives, and an
# end signal while the batch waits keeps them there and counts their bytes.
for form in edition csv; do
  options=()
  [ $form = csv ] && options=(--csv)
  for signal in TERM HUP; do
    rm -f job.dat batch.out
    mkfifo job.dat
    { for n in $(seq 100001 100010); do printf '%s\r\n' "$n"; done; exec sleep 30; } >job.dat &
    writer=$!
    setsid "$build/FlagQuoted/harvel-batch" -f job.fld "${options[@]}" - <job.dat >batch.out 2>batch.err &
    run=$!
    lines=10
    [ $form = csv ] && lines=11  # the header row first
    expect_eq "harvel-batch $form, SIG$signal: the 10 records that arrived are out within a second" $lines \
      "$(lines_within_a_second batch.out $lines)"
    kill -"$signal" "$run"
    wait "$run" 2>/dev/null
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    expect_eq "harvel-batch $form, SIG$signal: every record that arrived is kept" "$(seq 100001 100010)" \
      "$(tr -d '\r' <batch.out | tail -n 10)"
    expect_match "harvel-batch $form, SIG$signal: the bytes written are told" \
      "^standard input: stopped after $(stat -c %s batch.out) bytes written to standard output$" \
      "$(grep '^standard input' batch.err)"
  done
done

# Nothing has arrived yet: the output exists all the same.
rm -f job.dat job.xtr
mkfifo job.dat
{ exec sleep 30; } >job.dat &
writer=$!
setsid "$build/FlagQuoted/harvel" .dat .xtr .fld job </dev/null >console.out 2>&1 &
run=$!
for tries in $(seq 1 20); do [ -e job.xtr ] && break; sleep 0.05; done
check "a feed that has sent nothing yet: the output exists" test -e job.xtr
kill "$run" "$writer" 2>/dev/null
wait "$run" "$writer" 2>/dev/null

summary
