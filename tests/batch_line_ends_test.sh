#!/usr/bin/env bash
# harvel-batch reads lines as real files end them: LF alone, CR LF, CR and
# any mix end a line by default (a CR LF is one line end, a blank line is a
# line, a line over 255 bytes is read in the pieces harvel reads), in the
# edition's output and in --csv, from files and from a pipe as it arrives;
# the line for a file counts the lines ended by LF alone. --line-ends cr
# reads as harvel does, byte for byte. Every value is checked against a
# plain slicing of the lines done here.
# Usage: batch_line_ends_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch" \
  "$build/FlagQuoted/harvel" "$build/AutoQuoted/harvel"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the line-end checks"
import csv, io, os, random, re, subprocess, sys, threading, time

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path

def batch(edition, *args, stdin=None):
    done = subprocess.run([f"{build}/{edition}/harvel-batch", *args], input=stdin, capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode()

# ------------------------------------------------------------- the model
# Lines ended by CR LF, LF or CR; each cut into the pieces of 255 bytes the
# run reads (a line of a multiple of 255 bytes leaves an empty piece).
def lines_of(data):
    pieces = []
    for line in re.split(rb"\r\n|\n|\r", data)[:-1] if re.search(rb"[\r\n]$", data) else re.split(rb"\r\n|\n|\r", data):
        pieces += [line[i:i + 255] for i in range(0, len(line) // 255 * 255 + 1, 255)]
    return pieces

def cleaned(text):
    return bytes(b if 32 <= b <= 126 else 32 for b in text)

# Fields as (line, start, width), 1-based, each its own CSV value.
FIELDS = [(1, 1, 5), (1, 6, 10), (2, 1, 8), (2, 250, 10)]
LINES_PER_RECORD = 2

def expected_rows(data, trim=True):
    lines = lines_of(data)
    rows = []
    for first in range(0, len(lines), LINES_PER_RECORD):
        record = lines[first:first + LINES_PER_RECORD]
        # A short last record keeps the lines of the one before (or none).
        if len(record) < LINES_PER_RECORD:
            previous = lines[first - LINES_PER_RECORD:first] if first else [b""] * LINES_PER_RECORD
            record = record + previous[len(record):]
        values = [cleaned(record[line - 1][start - 1:start - 1 + width]).decode() for line, start, width in FIELDS]
        rows.append([v.strip(" ") for v in values] if trim else values)
    return rows

layout = write("people.fld", b"\r\n".join(
    [b"4,.dat,.xtr"] + [b"%d,%d,%d,0,3,0,1" % f for f in FIELDS[:-1]] + [b"%d,%d,%d,0,1,0,1" % FIELDS[-1]]) + b"\r\n")

# ------------------------------------------------------------- fixtures
# The same lines with different ends: a blank line, a line of 300 bytes, a
# tab and a byte 200 to be cleaned, and line ends falling anywhere.
rng = random.Random(5)
logical = []
for n in range(400):
    logical.append(b"%05d%-10s" % (n, b"NAME%d" % (n % 7)))
    second = b"L2-%05d" % n
    if n % 37 == 5:
        second = second.ljust(300, b"x")          # two pieces as the run reads it
    elif n % 53 == 7:
        second = b""                              # a blank line
    elif n % 11 == 3:
        second += b"\t\xc8" + b"y" * 250 + b"TAIL"   # cleaned bytes, a field past 250
    logical.append(second)

def joined(ends):
    return b"".join(line + rng.choice(ends) for line in logical)

files = {
    "lf": joined([b"\n"]),
    "crlf": joined([b"\r\n"]),
    "mixed": joined([b"\n", b"\r\n", b"\r\n"]),
}
crlf_twin = files["crlf"]

for name, data in files.items():
    path = write(f"{name}.dat", data)
    lone = len(re.findall(rb"(?<!\r)\n", data))
    for edition in ("FlagQuoted", "AutoQuoted"):
        what = f"{name}, {edition}"
        status, out, err = batch(edition, "-f", layout, "--csv", "--trim", "--no-header", "-", stdin=data)
        check(f"{what}: status 0", status == 0, err)
        rows = list(csv.reader(io.StringIO(out.decode(), newline="")))
        want = expected_rows(data)
        check(f"{what}: values are the slices of the lines", rows == want,
              f"{len(rows)} rows, {len(want)} wanted; first differing: "
              f"{next((r, w) for r, w in zip(rows + [None] * len(want), want) if r != w) if rows != want else ''}")
        check(f"{what}: rows are the lines / lines a record", len(rows) == -(-len(lines_of(data)) // 2), len(rows))
        said = f"; {lone} lines ended by LF alone" if lone else ""
        check(f"{what}: the line says the lone LFs",
              err.startswith(f"standard input: {len(want)} records, ") and
              re.sub(r"; \d+ bytes? above 127 read as blanks.*", "", err.splitlines()[0])
              .endswith(", finished -> standard output" + said), err)
        # The edition's own output reads the file as harvel reads its twin
        # with CR LF line ends.
        twin = os.path.join(work, f"twin-{edition}")
        os.makedirs(twin, exist_ok=True)
        write(f"twin-{edition}/job.fld", open(layout, "rb").read())
        write(f"twin-{edition}/job.dat", crlf_twin)
        subprocess.run([f"{build}/{edition}/harvel", ".dat", ".xtr", ".fld", "job"], cwd=twin,
                       stdin=subprocess.DEVNULL, capture_output=True)
        status, out, err = batch(edition, "-f", layout, "-", stdin=data)
        check(f"{what}: the edition's output is harvel's for the CR LF file",
              status == 0 and out == open(f"{twin}/job.xtr", "rb").read(), err)

# --line-ends cr: byte for byte harvel's own reading of the same bytes, LF
# and all, in both editions.
for name in ("lf", "mixed"):
    for edition in ("FlagQuoted", "AutoQuoted"):
        what = f"--line-ends cr, {name}, {edition}"
        alone = os.path.join(work, f"alone-{name}-{edition}")
        os.makedirs(alone)
        write(f"alone-{name}-{edition}/job.fld", open(layout, "rb").read())
        write(f"alone-{name}-{edition}/job.dat", files[name])
        subprocess.run([f"{build}/{edition}/harvel", ".dat", ".xtr", ".fld", "job"], cwd=alone,
                       stdin=subprocess.DEVNULL, capture_output=True)
        reference = open(f"{alone}/job.xtr", "rb").read()
        status, out, err = batch(edition, "-f", layout, "--line-ends", "cr", "-", stdin=files[name])
        check(f"{what}: byte for byte harvel's", status == 0 and out == reference and len(reference) > 1000, err)
        check(f"{what}: no lone LFs said", "LF alone" not in err, err)
        # The named file as well as standard input.
        out_dir = os.path.join(work, f"out-cr-{name}-{edition}")
        os.makedirs(out_dir)
        status, _, err = batch(edition, "-f", layout, "--line-ends=cr", "-o", out_dir, f"{alone}/job.dat")
        check(f"{what}: a named file too", status == 0 and open(f"{out_dir}/job.xtr", "rb").read() == reference, err)

# The file that came out as 5,906 rows of pieces: 20,351 LF lines, one a
# record, are 20,351 rows.
friction = write("stations.dat", b"".join(b"ST%05d %6.1f\n" % (n, n / 10) for n in range(20351)))
one_line = write("one.fld", b"2,.dat,.csv\r\n1,1,7,0,3,0,0\r\n1,9,6,0,1,0,0\r\n")
out_dir = os.path.join(work, "friction")
os.makedirs(out_dir)
status, _, err = batch("AutoQuoted", "-f", one_line, "--csv", "--trim", "-o", out_dir, friction)
rows = list(csv.reader(open(f"{out_dir}/stations.csv", newline="")))
check("20,351 LF lines: status 0", status == 0, err)
check("20,351 LF lines: 20,351 rows and the header", len(rows) == 20352 and rows[-1] == ["ST20350", "2035.0"],
      f"{len(rows)} {rows[-1:]}")
check("20,351 LF lines: said", "20351 records" in err and "20351 lines ended by LF alone" in err, err)

# A pipe named as the data file, fed in pieces that split CR LF pairs and
# lines: the same rows as the whole file.
fifo = os.path.join(work, "feed.dat")
os.mkfifo(fifo)
data = files["mixed"]
def feed():
    with open(fifo, "wb", buffering=0) as f:
        at = 0
        for cut in sorted(rng.sample(range(1, len(data)), 40)) + [len(data)]:
            f.write(data[at:cut])
            at = cut
            time.sleep(0.005)
writer = threading.Thread(target=feed)
writer.start()
out_dir = os.path.join(work, "fifo")
os.makedirs(out_dir)
status, _, err = batch("FlagQuoted", "-f", layout, "--csv", "--trim", "--no-header", "-o", out_dir, fifo)
writer.join()
rows = list(csv.reader(open(f"{out_dir}/feed.xtr", newline="")))
check("a pipe fed in pieces: status 0", status == 0, err)
check("a pipe fed in pieces: the rows of the file", rows == expected_rows(data), f"{len(rows)} rows")

status, _, err = batch("AutoQuoted", "-f", layout, "--line-ends", "lf", "-", stdin=b"")
check("--line-ends lf: refused, status 2", status == 2 and "--line-ends wants any" in err, err)
finish()
PYTHON
summary
