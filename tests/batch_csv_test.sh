#!/usr/bin/env bash
# harvel-batch --csv gives CSV that the usual readers load without
# surprises: Python's csv module (strict), and pandas and the sqlite3 shell
# when they are on the machine. Fields hold a double quote, commas, leading
# and trailing blanks; code 2 joins, "/" separators keep a date in one value,
# code 0 is a value boundary only where the edition writes a comma; the
# header comes from a layout table, as c1, c2, ..., or not at all. --jsonl
# gives the same rows as objects Python's json module loads.
# Usage: batch_csv_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the CSV readers' checks"
import csv, io, os, shutil, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path

def batch(edition, *args, stdin=None):
    done = subprocess.run([f"{build}/{edition}/harvel-batch", *args], input=stdin,
                          capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode()

def rows_of(raw):
    return list(csv.reader(io.StringIO(raw.decode("ascii"), newline=""), strict=True))

# Columns: name 1-16, month 17-18, day 19-20, year 21-24, city 25-34,
# state 35-36, amount 37-45.
people = [
    (b'  O"BRIEN, PAT  ', b"03", b"15", b"1987", b"CHICAGO   ", b"IL", b" 1,234.50"),
    (b"SMITH,JOHN      ", b"11", b"02", b"1990", b"SEATTLE   ", b"WA", b"     7.00"),
    (b'"QUOTED"        ', b"01", b"01", b"2000", b"  BOSTON  ", b"MA", b"  -12.25 "),
]
data = write("people.dat", b"".join(b"".join(p) + b"\r\n" for p in people))
layout = write("people.fld", b"\r\n".join([
    b"7,.dat,.xtr",
    b"1,1,16,0,3,0,1",   # name, then ","
    b"1,17,2,0,7,0,0",   # month, then "/"
    b"1,19,2,0,7,0,0",   # day, then "/"
    b"1,21,4,0,3,0,0",   # year, then ","
    b"1,25,10,0,2,0,0",  # city, joined (code 2) to the state
    b"1,35,2,0,0,0,0",   # state, then code 0
    b"1,37,9,0,1,0,0",   # amount, then the line end
]) + b"\r\n")

def expected(edition, trim):
    rows = []
    for name, month, day, year, city, state, amount in people:
        values = [name, month + b"/" + day + b"/" + year]
        if edition == "AutoQuoted":   # code 0 writes a comma
            values += [city + state, amount]
        else:                         # code 0 writes a blank
            values += [city + state + b" " + amount]
        values = [v.decode() for v in values]
        rows.append([v.strip(" ") for v in values] if trim else values)
    return rows

for edition in ("FlagQuoted", "AutoQuoted"):
    for trim in (False, True):
        what = f"{edition}{' --trim' if trim else ''}"
        out = os.path.join(work, f"out-{edition}-{trim}")
        os.makedirs(out)
        status, _, err = batch(edition, "-f", layout, "-o", out, "--csv", *(["--trim"] if trim else []), data)
        check(f"{what}: status 0", status == 0, err)
        raw = open(os.path.join(out, "people.xtr"), "rb").read()
        check(f"{what}: every row ends in CR LF", raw.endswith(b"\r\n") and raw.count(b"\r\n") == 4
              and raw.count(b"\n") == 4, repr(raw))
        rows = rows_of(raw)
        want = expected(edition, trim)
        check(f"{what}: header c1..", rows[0] == [f"c{i}" for i in range(1, len(want[0]) + 1)], rows[0])
        check(f"{what}: values", rows[1:] == want, f"{rows[1:]}\n  wanted {want}")
        # A value is quoted only when it must be.
        check(f"{what}: no needless quotes", b'"SEATTLE' not in raw and b'"03/15' not in raw, repr(raw))

# The header from a layout table (the table harvel-fld makes layouts from):
# its column names, in order; CSV quoting in the names is kept right.
table = write("people.csv", b"column,start,length\r\nname,0,16\r\nhired,16,8\r\n"
              b"\"city, state\",24,12\r\namount,36,9\r\n")
status, out, err = batch("AutoQuoted", "-f", layout, "--csv", "--trim", "--header-from", table, "-",
                         stdin=open(data, "rb").read())
check("--header-from: status 0", status == 0, err)
rows = rows_of(out)
check("--header-from: names", rows and rows[0] == ["name", "hired", "city, state", "amount"], rows[:1])
check("--header-from: data follows", rows[1:] == expected("AutoQuoted", True), rows[1:])

status, _, err = batch("FlagQuoted", "-f", layout, "--csv", "--header-from", table, "-", stdin=b"")
check("--header-from that does not fit: status 2", status == 2, err)
check("--header-from that does not fit: says why", "names 4 columns, and the layout writes 3" in err, err)

status, out, err = batch("AutoQuoted", "-f", layout, "--csv", "--no-header", "-", stdin=open(data, "rb").read())
check("--no-header: the first row is data", status == 0 and rows_of(out) == expected("AutoQuoted", False),
      f"{status} {err} {out!r}")

# An empty data file still gets its header line; an empty line of a
# one-column layout stays a row (a blank line would be skipped by readers).
one = write("one.fld", b"1,.dat,.csv\r\n1,1,5,0,1,0,0\r\n")
status, out, err = batch("AutoQuoted", "-f", one, "--csv", "-", stdin=b"")
check("empty data: header only", status == 0 and out == b"c1\r\n", f"{status} {out!r} {err}")
status, out, err = batch("AutoQuoted", "-f", one, "--csv", "-", stdin=b"ab\r\n\r\ncd\r\n")
check("empty value row", rows_of(out) == [["c1"], ["ab"], [""], ["cd"]], repr(out))

# A layout that never ends its row: the one row is ended at the data's end.
runon = write("runon.fld", b"1,.dat,.xtr\r\n1,1,2,0,3,0,0\r\n")
status, out, err = batch("AutoQuoted", "-f", runon, "--csv", "--no-header", "-", stdin=b"ab\r\ncd\r\n")
check("run-on row ended at the end", out == b"ab,cd,\r\n", repr(out))

# Records of several rows: each line end makes a row and the header has the
# most values of any row; a row the record leaves open runs on into the next
# record's first row, as in the edition's output.
shapes = [
    ("two rows a record", [b"1,1,1,0,3,0,0", b"1,2,1,0,1,0,0", b"1,3,1,0,3,0,0", b"1,4,1,0,3,0,0", b"1,5,1,0,1,0,0"],
     [["c1", "c2", "c3"], ["a", "b"], ["c", "d", "e"], ["f", "g"], ["h", "i", "j"]]),
    ("a row running into the next record", [b"1,1,1,0,1,0,0", b"1,2,1,0,3,0,0", b"1,3,1,0,5,0,0"],
     [["c1", "c2"], ["a"], ["b", "cf"], ["g", "h"]]),
]
for what, rows, want in shapes:
    fld = write("shape.fld", b"\r\n".join([b"%d,.dat,.xtr" % len(rows)] + rows) + b"\r\n")
    status, out, err = batch("AutoQuoted", "-f", fld, "--csv", "-", stdin=b"abcde\r\nfghij\r\n")
    check(f"{what}: rows", status == 0 and rows_of(out) == want, f"{status} {err} {rows_of(out)}")

# A layout that never ends a value (code 5 writes nothing): the one value
# of the whole data is written as it grows, still read back whole.
endless = write("endless.fld", b"1,.dat,.xtr\r\n1,1,6,0,5,0,0\r\n")
lines = [b'   "%d, ' % n for n in range(15000)] + [b"end   "]  # 90 kB, under the csv module's field limit
text = "".join(line[:6].decode() for line in lines)
for trim in (False, True):
    status, out, err = batch("AutoQuoted", "-f", endless, "--csv", "--no-header", *(["--trim"] if trim else []),
                             "-", stdin=b"".join(line + b"\r\n" for line in lines))
    want = [[text.strip(" ") if trim else text]]
    check(f"a value of the whole data{' trimmed' if trim else ''}", status == 0 and rows_of(out) == want,
          f"{status} {err} {out[:80]!r}...{out[-80:]!r}")

# The usual readers, where the machine has them.
csv_file = os.path.join(work, "people-table.csv")
status, out, err = batch("AutoQuoted", "-f", layout, "--csv", "--trim", "--header-from", table, "-",
                         stdin=open(data, "rb").read())
open(csv_file, "wb").write(out)
# pandas may sit with another interpreter than the one running this test
# (the system's beside a private one): the first that has it reads the file.
pandas_check = """
import sys, pandas
frame = pandas.read_csv(sys.argv[1], dtype=str, keep_default_na=False)
problems = []
if frame.shape != (3, 4): problems.append(f"shape {frame.shape}")
if list(frame.columns) != ["name", "hired", "city, state", "amount"]: problems.append(f"columns {list(frame.columns)}")
if list(frame[frame["amount"] == "1,234.50"]["hired"]) != ["03/15/1987"]: problems.append("a trimmed value does not match")
if frame["name"][0] != 'O"BRIEN, PAT': problems.append(f"name {frame['name'][0]!r}")
print("; ".join(problems))
sys.exit(1 if problems else 0)
"""
readers = [sys.executable] + [p for p in ("/usr/bin/python3",) if os.path.exists(p) and p != sys.executable]
with_pandas = [p for p in readers
               if subprocess.run([p, "-c", "import pandas"], capture_output=True).returncode == 0]
if not with_pandas:
    print("note: pandas is not installed; its reading is not tried")
else:
    done = subprocess.run([with_pandas[0], "-c", pandas_check, csv_file], capture_output=True, text=True)
    check("pandas: the frame has the rows, columns and values written", done.returncode == 0,
          done.stdout + done.stderr)
sqlite = shutil.which("sqlite3")
if sqlite is None:
    print("note: the sqlite3 shell is not installed; its reading is not tried")
else:
    done = subprocess.run([sqlite, ":memory:", f".import --csv {csv_file} people",
                           "select count(*), sum(name = 'O\"BRIEN, PAT'), sum(amount = '-12.25') from people;"],
                          capture_output=True, text=True)
    check("sqlite3: three rows, the header taken as names, values as written",
          done.stdout.strip() == "3|1|1", done.stdout + done.stderr)

# JSON Lines: the same rows as the CSV, each an object a JSON reader loads,
# keyed by the header's names; a converted layout's outputs end in .jsonl.
import json
for edition in ("FlagQuoted", "AutoQuoted"):
    for trim in (False, True):
        what = f"--jsonl {edition}{' --trim' if trim else ''}"
        args = ["-f", layout, *(["--trim"] if trim else []), "-"]
        _, csv_out, _ = batch(edition, "--csv", *args, stdin=open(data, "rb").read())
        status, out, err = batch(edition, "--jsonl", *args, stdin=open(data, "rb").read())
        rows = rows_of(csv_out)
        lines = out.split(b"\n")
        check(f"{what}: status 0, a line a row, each ended by LF", status == 0 and lines[-1] == b""
              and len(lines) - 1 == len(rows) - 1, f"{status} {err} {out!r}")
        objects = [json.loads(line) for line in lines[:-1]]
        check(f"{what}: the CSV's values under the header's names",
              objects == [dict(zip(rows[0], row)) for row in rows[1:]], f"{objects}\n  CSV {rows}")
out_folder = os.path.join(work, "jsonl-out")
os.makedirs(out_folder)
status, _, err = batch("AutoQuoted", "-f", table, "--jsonl", "-o", out_folder, data)
check("--jsonl with a layout table: the output ends in .jsonl", status == 0
      and os.listdir(out_folder) == ["people.jsonl"], f"{status} {err} {os.listdir(out_folder)}")

finish()
PYTHON
summary
