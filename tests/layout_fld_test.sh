#!/usr/bin/env bash
# harvel-fld from end to end: the definition file written from a layout
# table, run through the real harvel of both editions, gives exactly the
# values a plain slicing of the data by the layout gives (after the run's
# cleaning of bytes outside 32..126); then the table of wrong inputs, each
# with its message and exit status, and nothing created.
#
# Usage: layout_fld_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build"/{FlagQuoted,AutoQuoted}/{harvel,harvel-fld,harvel-check}

python3 - "$build" "$source" "$work" <<'PYTHON' || fail "harvel-fld's checks"
import csv, io, os, random, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
fld = f"{build}/FlagQuoted/harvel-fld"
sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def harvel_fld(folder, *args):
    return subprocess.run([fld, *args], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)

def run_job(folder, job, edition, output_ext):
    """The job run by the real extractor, with no terminal; the output's bytes."""
    out = f"{folder}/{job}{output_ext}"
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run(["setsid", "-w", f"{build}/{edition}/harvel", ".dat", ".xtr", ".fld", job],
                          cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    check(f"{job} {edition}: harvel finishes", done.returncode == 0 and b"FINISHED" in done.stdout,
          f"status {done.returncode}: {done.stdout!r}")
    with open(out, "rb") as f:
        return f.read()

def clean(line):
    return bytes(b if 32 <= b <= 126 else 32 for b in line)

def sliced(records, columns):
    """The reference: each column cut straight out of its physical line."""
    return [[clean(rec[line - 1])[start:start + length].decode("ascii") for _, line, start, length in columns]
            for rec in records]

def parsed(raw, edition):
    check("output lines end in CR LF", raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""))
    return list(csv.reader(io.StringIO(raw.decode("ascii"), newline=""), strict=True))

def layout_csv(columns, one_based, with_line):
    head = "column,start,length" + (",line" if with_line else "")
    rows = [f"{name},{start + one_based},{length}" + (f",{line}" if with_line else "")
            for name, line, start, length in columns]
    return ("\r\n".join([head] + rows) + "\r\n").encode()

def make_data(rng, line_lengths, count, columns, commas, dirty):
    """`count` records of physical lines of the given lengths: blanks, with
    every column filled with letters, digits, blanks, when `dirty` a tab or a
    byte 200 now and then, and commas only where `commas` allows."""
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -./"
    records = []
    for _ in range(count):
        lines = [bytearray(b" " * n) for n in line_lengths]
        for name, line, start, length in columns:
            for i in range(start, start + length):
                lines[line - 1][i] = rng.choice(alphabet)
            if dirty and rng.random() < 0.2:
                lines[line - 1][start + rng.randrange(length)] = rng.choice([9, 200])
            if name in commas and rng.random() < 0.5:
                lines[line - 1][start + rng.randrange(length)] = ord(",")
        records.append([bytes(l) for l in lines])
    return records

def write_data(path, records):
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\r\n" for rec in records for line in rec))

def end_to_end(job, columns, line_lengths, args, one_based=0, with_line=False, commas=(), count=40, dirty=True):
    folder = f"{work}/{job}"
    os.makedirs(folder)
    rng = random.Random(job)
    records = make_data(rng, line_lengths, count, columns, set(commas), dirty)
    write_data(f"{folder}/{job}.dat", records)
    with open(f"{folder}/{job}.csv", "wb") as f:
        f.write(layout_csv(columns, one_based, with_line))
    done = harvel_fld(folder, *args, "-o", f"{job}.fld", "--output-ext", ".xtr", f"{job}.csv")
    check(f"{job}: harvel-fld exits 0", done.returncode == 0, done.stderr.decode(errors="replace"))
    if done.returncode != 0:
        return None
    want = sliced(records, columns)
    for edition in ("FlagQuoted", "AutoQuoted"):
        got = parsed(run_job(folder, job, edition, ".xtr"), edition)
        check(f"{job} {edition}: {len(want)} records of {len(columns)} values", [len(r) for r in got] ==
              [len(columns)] * len(want), repr([len(r) for r in got][:5]))
        bad = [(i, a, b) for i, (a, b) in enumerate(zip(want, got)) if a != b]
        check(f"{job} {edition}: every value as the layout cuts it", not bad,
              f"record {bad[0][0] + 1}:\n  want {bad[0][1]!r}\n  got  {bad[0][2]!r}" if bad else "")
        if not dirty:
            # Clean data and the definition file written for it: the checker
            # finds nothing to warn about.
            checked = subprocess.run([f"{build}/{edition}/harvel-check", job], cwd=folder,
                                     stdin=subprocess.DEVNULL, capture_output=True)
            check(f"{job} {edition}: harvel-check finds nothing", checked.returncode == 0 and
                  b"Nothing found" in checked.stdout, checked.stdout.decode(errors="replace")[-2000:])
    with open(f"{folder}/{job}.fld", "rb") as f:
        return f.read()

# --- The example job, from its published layout -----------------------------
# Zero-based starts (the first is 4, none is 0, so the table must say how it
# counts); four lines a record, the fourth a rule with no column; the run's
# output must be the example's, byte for byte.
staff = f"{work}/staff"
os.makedirs(staff)
for name in ("staff.dat",):
    with open(f"{source}/examples/{name}", "rb") as f, open(f"{staff}/{name}", "wb") as g:
        g.write(f.read())
staff_columns = [("emp", 1, 4, 5), ("name", 1, 11, 24), ("dept", 1, 41, 3), ("hired", 1, 51, 10),
                 ("street", 2, 9, 28), ("city", 2, 37, 16), ("state", 2, 53, 2),
                 ("phone", 3, 10, 12), ("salary", 3, 30, 11), ("status", 3, 49, 1)]
with open(f"{staff}/staff.csv", "wb") as f:
    f.write(layout_csv(staff_columns, 0, True))
done = harvel_fld(staff, "--zero-based", "--lines", "4", "--data", "staff.dat", "--quote", "name,street,city,salary",
                  "--output-ext", ".xtr", "-o", "staff.fld", "staff.csv")
check("staff: harvel-fld exits 0 quietly", done.returncode == 0 and done.stderr == b"", done.stderr)
for edition in ("FlagQuoted", "AutoQuoted"):
    with open(f"{source}/examples/expected/staff.{edition}.xtr", "rb") as f:
        expected = f.read()
    check(f"staff {edition}: the example's own output", run_job(staff, "staff", edition, ".xtr") == expected)
# Without --quote, the columns whose data holds the separator are quoted.
done = harvel_fld(staff, "--zero-based", "--lines", "4", "--data", "staff.dat", "staff.csv")
flags = [row.split(b",")[6] for row in done.stdout.split(b"\r\n")[1:-1]]
check("staff: quoted where the data holds a comma", flags == [b"0", b"1", b"0", b"0", b"1", b"0", b"0", b"0", b"1",
                                                             b"0", b"0"] and
      b"holds \",\" in the data: name, street, salary" in done.stderr, done.stdout + done.stderr)

# --- Census-style records of 400 bytes ----------------------------------------
# 83 columns, one-based, one of them (bytes 251-260) crossing the first piece
# of 255: it must come out as one value, and the header counts 84 rows.
widths = [3, 7] * 25 + [10] + [4] * 28 + [7] * 4
census, at = [], 0
for i, w in enumerate(widths):
    census.append((f"c{i + 1}", 1, at, w))
    at += w
assert len(census) == 83 and census[50][2] == 250 and at == 400
text = end_to_end("census", census, [400], ["--data", "census.dat"], one_based=1, dirty=False)
if text is not None:
    rows = text.split(b"\r\n")
    check("census: 84 rows for 83 columns", rows[0] == b"84,.dat,.xtr", rows[0])
    check("census: the crossing column is two rows joined by code 2",
          b"1,251,5,0,2,0,0" in rows and b"2,1,5,0,3,0,0" in rows, text.decode())

# --- Records of 510 bytes: each is read as two pieces and an empty line -------
# Columns end at a piece's end, start at the next, cross it; the last column
# ends before the line does, so the line end is a row of code 4 on line 3.
five_ten = [("a", 1, 0, 250), ("b", 1, 255, 10), ("c", 1, 300, 100), ("d", 1, 500, 6), ("e", 1, 250, 5)]
text = end_to_end("fiveten", five_ten, [510], ["--record-length", "510"], dirty=False)
if text is not None:
    check("fiveten: the line end is on the empty third line", text.endswith(b"3,1,0,0,4,0,0\r\n"), text.decode())

# --- Several lines a record, long and short -----------------------------------
# Line 1 of 300 bytes (a column crossing 255), line 2 of exactly 255 (the
# empty line after it counts), line 3 short, line 4 a line of no column.
# FlagQuoted quotes every column, and those that do not cross hold commas.
multi = [("id", 1, 0, 6), ("long", 1, 200, 100), ("x", 2, 0, 20), ("y", 2, 250, 5),
         ("name", 3, 2, 30), ("z", 1, 100, 50)]
end_to_end("multi", multi, [300, 255, 40, 12], ["--data", "multi.dat", "--quote", "all", "--lines", "4"],
           with_line=True, commas=("id", "x", "y", "name", "z"))

# --- The header line ----------------------------------------------------------
folder = f"{work}/header"
os.makedirs(folder)
with open(f"{folder}/h.csv", "wb") as f:
    f.write(b"start,column,length,note\r\n0,id,4,x\r\n4,\"last, first\",10,y\r\n14,\"say \"\"hi\"\"\",3,\r\n")
done = harvel_fld(folder, "--header", "h.head", "--separator", ":", "h.csv")
check("header: exit 0", done.returncode == 0, done.stderr)
with open(f"{folder}/h.head", "rb") as f:
    check("header: one line of names, quoted as CSV", f.read() == b'id:last, first:"say ""hi"""\r\n')
check("header: the .fld on standard output with the separator asked for",
      done.stdout == b"3,.dat,.csv\r\n1,1,4,0,8,0,0\r\n1,5,10,0,8,0,0\r\n1,15,3,0,1,0,0\r\n", done.stdout)

# A spreadsheet's table: a byte order mark, LF line ends, an empty line.
with open(f"{folder}/sheet.csv", "wb") as f:
    f.write(b"\xef\xbb\xbfColumn,Start,Length\n\nid,1,4\nname,5,2\n")
done = harvel_fld(folder, "sheet.csv")
check("spreadsheet table: read as written", done.stdout == b"2,.dat,.csv\r\n1,1,4,0,3,0,0\r\n1,5,2,0,1,0,0\r\n",
      done.stdout + done.stderr)

# --- Wrong inputs: the message, the status, and nothing created ---------------
lf_data = b"".join(b"A" * 20 + b"\n" for _ in range(5))
mixed_data = b"A" * 400 + b"\r\n" + b"B" * 200 + b"\r\n"
many = "column,start,length\r\n" + "".join(f"c{i},{i},1\r\n" for i in range(801))
errors = [
    # what, layout, arguments, data file, message, status
    ("no length column", "column,start,note\r\na,0,3\r\n", [], None, "the header row lacks length", 1),
    ("start not whole", "column,start,length\r\na,0,3\r\nb,3a,2\r\n", [], None,
     'line 3: start "3a" is not a whole number', 1),
    ("length not whole", "column,start,length\r\na,0,2.5\r\n", [], None, 'length "2.5" is not a whole number', 1),
    ("overlap", "column,start,length\r\na,1,10\r\nb,8,5\r\n", [], None,
     "columns a (bytes 1 to 10) and b (bytes 8 to 12) overlap", 1),
    ("past the record", "column,start,length\r\na,1,10\r\nb,95,10\r\n", ["--record-length", "100"], None,
     "column b (bytes 95 to 104) ends past the record length of 100", 1),
    ("past the measured record", "column,start,length\r\na,1,10\r\nb,395,10\r\n", ["--data", "d.dat"],
     b"x" * 400 + b"\r\n", "ends past the record length of 400", 1),
    ("too many rows", many, [], None, "the layout needs 801 rows, more than the 800", 1),
    ("line beyond 300 in the table", "column,start,length,line\r\na,0,3,301\r\n", [], None,
     "is on line 301, beyond the 300 lines", 1),
    ("line beyond 300 as read", "column,start,length\r\na,0,3\r\nb,76500,3\r\n", [], None,
     "column b is read on line 301 of the record, beyond the 300 lines a record keeps", 1),
    ("lines of two lengths", "column,start,length\r\na,0,3\r\n", ["--data", "d.dat"], mixed_data,
     "line 2 has 200 bytes and line 1 has 400", 1),
    ("LF line ends read as harvel reads them", "column,start,length\r\na,0,3\r\n",
     ["--data", "d.dat", "--line-ends", "cr"], lf_data, "has LF line ends", 1),
    ("line ends without data", "column,start,length\r\na,0,3\r\n", ["--line-ends", "cr"], None,
     "--line-ends tells how the data is read; it goes with --data or --infer", 2),
    ("unknown line ends", "column,start,length\r\na,0,3\r\n", ["--data", "d.dat", "--line-ends", "lf"], lf_data,
     "--line-ends takes any", 2),
    ("quote names an unknown column", "column,start,length\r\na,0,3\r\n", ["--quote", "a,b"], None,
     "--quote names the column b, which the layout does not have", 1),
    ("no table", None, [], None, "cannot read the layout t.csv", 1),
    ("empty table", "", [], None, "the table is empty", 1),
    ("unclosed quote", 'column,start,length\r\n"a,0,3\r\n', [], None, "line 2: a double quote is opened and never closed", 1),
    ("unknown separator", "column,start,length\r\na,0,3\r\n", ["--separator", ";"], None, '--separator ";"', 2),
    ("same extensions", "column,start,length\r\na,0,3\r\n", ["--data-ext", ".CSV"], None,
     "the output extension .csv would name one of the job's input files", 1),
    ("unknown option", "column,start,length\r\na,0,3\r\n", ["--frobnicate"], None, "unknown option '--frobnicate'", 2),
    ("both bases", "column,start,length\r\na,0,3\r\n", ["--zero-based", "--one-based"], None,
     "give --zero-based or --one-based, not both", 2),
    ("two lengths sources", "column,start,length\r\na,0,3\r\n", ["--data", "d.dat", "--record-length", "3"],
     b"abc\r\n", "give --record-length or --data, not both", 2),
]
for what, layout, args, data, message, status in errors:
    folder = f"{work}/error-{len(os.listdir(work))}"
    os.makedirs(folder)
    if layout is not None:
        with open(f"{folder}/t.csv", "w", newline="") as f:
            f.write(layout)
    if data is not None:
        with open(f"{folder}/d.dat", "wb") as f:
            f.write(data)
    done = harvel_fld(folder, *args, "-o", "t.fld", "t.csv")
    err = done.stderr.decode(errors="replace")
    check(f"error {what}: status {status}", done.returncode == status, f"status {done.returncode}: {err}")
    check(f"error {what}: says so", message in err, err)
    check(f"error {what}: creates nothing", not os.path.exists(f"{folder}/t.fld"))

# An existing file is kept unless --force, and never an input.
folder = f"{work}/exists"
os.makedirs(folder)
with open(f"{folder}/t.csv", "wb") as f:
    f.write(b"column,start,length\r\na,0,3\r\n")
with open(f"{folder}/t.fld", "wb") as f:
    f.write(b"old")
done = harvel_fld(folder, "-o", "t.fld", "t.csv")
with open(f"{folder}/t.fld", "rb") as f:
    kept = f.read()
check("exists: refused with status 1", done.returncode == 1 and b"exists already; give --force" in done.stderr,
      done.stderr)
check("exists: the old file is kept", kept == b"old")
done = harvel_fld(folder, "--force", "-o", "t.fld", "t.csv")
with open(f"{folder}/t.fld", "rb") as f:
    check("exists: --force replaces it", done.returncode == 0 and f.read() == b"1,.dat,.csv\r\n1,1,3,0,1,0,0\r\n")
check("exists: no file left aside", sorted(os.listdir(folder)) == ["t.csv", "t.fld"], os.listdir(folder))
done = harvel_fld(folder, "--force", "-o", "./t.csv", "t.csv")
check("exists: never over the layout table", done.returncode == 1 and b"would overwrite the input" in done.stderr,
      done.stderr)
# A full disk on standard output is an error, not a success.
with open("/dev/full", "wb") as full:
    done = subprocess.run([fld, f"{folder}/t.csv"], stdout=full, stderr=subprocess.PIPE)
check("full disk: status 1", done.returncode == 1 and b"cannot write the definition file" in done.stderr,
      done.stderr)

finish()
PYTHON
summary
