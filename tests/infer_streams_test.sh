#!/usr/bin/env bash
# harvel-fld --infer reads its data once, so a stream drafts as its file
# does: standard input ("-" or /dev/stdin) and a FIFO longer than the
# sample give the same definition as the same bytes in a file, and a
# stream that never ends a line (/dev/zero, an endless line) is given up
# with a reason instead of read for ever.
#
# Usage: infer_streams_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/support/checks.sh"
start_test "$1" "$2"
fld="$build/FlagQuoted/harvel-fld"
cd "$work" || exit 1

# 25,000 one-line records, more than the draft's sample of 20,000 lines.
python3 - <<'PYTHON'
import random
random.seed(3)
with open("job.dat", "wb") as out:
    for n in range(25000):
        out.write(b"%06d %-8s %5d\r\n" % (n, random.choice([b"NORTH", b"SOUTH", b"EAST"]), random.randint(0, 99999)))
PYTHON
"$fld" --infer job.dat >from-file.fld 2>from-file.err
expect_eq "from the file: status" 0 $?

"$fld" --infer - <job.dat >from-dash.fld 2>from-dash.err
expect_eq "from - on a pipe's end: status" 0 $?
cat job.dat | "$fld" --infer - >from-pipe.fld 2>from-pipe.err
expect_eq "from - on a pipe: status" 0 $?
expect_same_file "from - on a pipe: the file's definition" from-file.fld from-pipe.fld
expect_match "from - on a pipe: says the stream is not checked" "stream, read once" "$(cat from-pipe.err)"
cat job.dat | "$fld" --infer /dev/stdin >from-stdin.fld 2>from-stdin.err
expect_same_file "from /dev/stdin on a pipe: the file's definition" from-file.fld from-stdin.fld

# (The FIFO's name gives the header its data extension, as the file's does.)
mkdir fifo && mkfifo fifo/job.dat
cat job.dat >fifo/job.dat &
timeout 20 "$fld" --infer fifo/job.dat >from-fifo.fld 2>from-fifo.err
expect_eq "from a FIFO: status (124: it waited for a second reading)" 0 $?
expect_same_file "from a FIFO: the file's definition" from-file.fld from-fifo.fld
wait

# A file is read once too: its check, drafted in the same reading, reads
# again only the first records it shows, so the bytes read from it are its
# own and a few blocks (counted from the system calls, where strace is
# installed), with LF and with CR LF line ends. (A sanitizer build's leak
# check ends the program under ptrace, so that build skips this.)
if [ "$sanitized" = no ] && command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  tr -d '\r' <job.dat >lf.dat
  for data in job.dat lf.dat; do
    strace -f -e trace=openat,read,pread64 -e signal=none -o "$data.calls" "$fld" --infer "$data" >/dev/null 2>&1
    expect_eq "$data read once: status" 0 $?
    read_bytes=$(python3 - "$data.calls" "$data" <<'PYTHON'
import re, sys
calls, name = sys.argv[1], sys.argv[2]
fds, total = set(), 0
for line in open(calls):
    opened = re.search(r'openat\(.*"([^"]*)".*\) = (\d+)$', line)
    if opened:
        fd = int(opened.group(2))
        (fds.add if opened.group(1).endswith(name) else fds.discard)(fd)
        continue
    done = re.search(r'(?:pread64|read)\((\d+),.*\) = (\d+)$', line)
    if done and int(done.group(1)) in fds:
        total += int(done.group(2))
print(total)
PYTHON
)
    size=$(stat -c %s "$data")
    check "$data read once: $read_bytes bytes read of its $size" test "$read_bytes" -ge "$size" -a "$read_bytes" -le $((size + 4 * 65536))
  done
fi

# A FIFO whose data a byte 26 ends: drafted from the lines before it, and
# not opened again to look for its end.
{ head -c 30000 job.dat; printf '\032'; tail -c 3000 job.dat; } >ctrl-z.dat
mkdir ctrl-z && mkfifo ctrl-z/job.dat
cat ctrl-z.dat >ctrl-z/job.dat &
timeout 20 "$fld" --infer ctrl-z/job.dat >from-ctrl-z.fld 2>from-ctrl-z.err
expect_eq "from a FIFO with a byte 26: status (124: it waited to open it again)" 0 $?
wait

timeout 20 "$fld" --infer /dev/zero >/dev/null 2>zero.err
expect_eq "/dev/zero: refused in time" 1 $?
expect_match "/dev/zero: says it is binary" "looks binary" "$(cat zero.err)"
yes 'AB 12 ' | tr -d '\n' | timeout 20 "$fld" --infer - >/dev/null 2>endless.err
expect_eq "an endless line: refused in time" 1 "${PIPESTATUS[2]}"
expect_match "an endless line: says why" "runs on for more than 8355585 bytes without a CR" "$(cat endless.err)"

summary
