#!/usr/bin/env bash
# Typed values with record types: a header/detail/trailer file whose fields
# are integers, zoned decimals, dates, booleans of given codes and a text
# with a missing code, the header's batch and day carried onto each detail. --typed --csv is compared
# with a plain slicing of each line read by a small model of the types here;
# --jsonl read back with json gives the same values; --schema describes each
# type's columns; BASE.rejects holds both kinds of reject in the order of
# the data (a line no type takes, a value not of its type with its row,
# column and bytes); --strict fails the job on either. --sqlite makes a
# table a type, read back with Python's sqlite3 and compared with the CSV.
# Usage: record_types_typed_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the typed record type checks"
import csv, datetime, io, json, os, re, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish, folder_files, program_in

write, read = folder_files(work)
batch = program_in(build, "harvel-batch", work)

write("hdt.toml", b'''
[[type]]
name = "header"
when = { at = 1, equals = "H" }
fields = [
  { name = "batch", start = 2, length = 3, type = "integer", labels = { 1 = "first", 2 = "second" } },
  { name = "day", start = 5, length = 8, type = "date" },
]

[[type]]
name = "detail"
when = { at = 1, equals = "D" }
parent = "header"
carry = ["batch", "day"]
fields = [
  { name = "item", start = 2, length = 6, missing = ["PEAR"] },
  { name = "qty", start = 8, length = 4, type = "integer", missing = ["9999"] },
  { name = "amount", start = 12, length = 7, type = "decimal", decimals = 2, sign = "zoned" },
  { name = "paid", start = 19, length = 1, type = "boolean", true = ["P"], false = ["U"] },
]

[[type]]
name = "trailer"
when = { at = 1, equals = "T" }
fields = [ { name = "count", start = 2, length = 5, type = "integer" } ]
''')
lines = [
    b"H00120240131",
    b"DAPPLE 0012001234{P",   # +123.40
    b"DPEAR  9999000050JU",   # item and qty missing by their codes, -5.01
    b"DFIG   00X1000010AP",   # a letter in the quantity
    b"Xjunk line",            # no type takes it
    b'DP"L,M     000020BX',   # a text to quote, a blank quantity, a boolean of no code
    b"H00220240230",          # no 30th of February: the day is NULL, carried so too
    b"DKIWI  0003000001}P",   # -0.10
    b"T00004",
]
write("jan.dat", b"".join(line + b"\r\n" for line in lines))

# The model: each line's type by its first byte, its fields sliced, each
# read by its type; None for a missing value or one not of its type.
ZONED = {c: (d, 1) for d, c in enumerate("{ABCDEFGHI")} | {c: (d, -1) for d, c in enumerate("}JKLMNOPQR")}

def integer(text, missing=()):
    t = text.strip()
    if t == "" or t in missing:
        return None, True
    return (int(t), True) if t.lstrip("+-").isdigit() else (None, False)

def zoned(text):
    t = text.strip()
    if t == "":
        return None, True
    digit, sign = ZONED.get(t[-1], (None, 0)) if not t[-1].isdigit() else (int(t[-1]), 1)
    if digit is None or not t[:-1].isdigit():
        return None, False
    cents = sign * (int(t[:-1]) * 10 + digit)
    return f"{'-' if cents < 0 else ''}{abs(cents) // 100}.{abs(cents) % 100:02d}", True

def date(text):
    try:
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8])).isoformat(), True
    except ValueError:
        return None, False

def boolean(text):
    return {"P": (True, True), "U": (False, True), " ": (None, True)}.get(text, (None, False))

expected = {"header": [], "detail": [], "trailer": []}
rejects = []
header = (None, None)
for number, raw in enumerate(lines, 1):
    line = raw.decode()
    def field(start, length):
        return line[start - 1:start - 1 + length].ljust(length)
    def value(kind, row, column, text, read):
        v, ok = read(text)
        if not ok:
            rejects.append(f"{number}: value not of its type: row {row}, column {kind}.{column}: '{text}'")
        return v
    kind = {"H": "header", "D": "detail", "T": "trailer"}.get(line[0])
    if kind is None:
        rejects.append(f"{number}: unmatched line: {line}")
        continue
    row = len(expected[kind]) + 1
    if kind == "header":
        header = (value(kind, row, "batch", field(2, 3), integer), field(5, 8))
        values = [header[0], value(kind, row, "day", header[1], date)]
    elif kind == "detail":
        values = [header[0], value(kind, row, "day", header[1], date),
                  None if field(2, 6).strip() == "PEAR" else field(2, 6),
                  value(kind, row, "qty", field(8, 4), lambda t: integer(t, ("9999",))),
                  value(kind, row, "amount", field(12, 7), zoned), value(kind, row, "paid", field(19, 1), boolean)]
    else:
        values = [value(kind, row, "count", field(2, 5), integer)]
    expected[kind].append(values)

def csv_text(v):
    return "" if v is None else "true" if v is True else "false" if v is False else str(v)

status, err = batch("-f", "hdt.toml", "--csv", "--typed", "--schema", "-o", ".", "jan.dat")
check("--typed --csv: status", status == 0, err)
check("--typed --csv: the counts", "jan.dat: 8 records (header 2, detail 5, trailer 1; 1 rejected)" in err
      and "4 values not of their type (header.day 1, detail.day 1, detail.qty 1, detail.paid 1); 3 values missing" in err, err)
for kind, rows in expected.items():
    got = list(csv.reader(io.StringIO(read(f"jan.{kind}.csv").decode(), newline="")))
    check(f"--typed --csv: {kind} values", got[1:] == [[csv_text(v) for v in row] for row in rows], (got, rows))

# Each reject after its line and its kind, in the order of the data.
got = read("jan.rejects").decode().split("\r\n")
# A value's line goes on to say why after its bytes.
check("rejects: both kinds, in order, each value saying why",
      got[-1] == "" and len(got) - 1 == len(rejects) and
      all(line == want if "unmatched" in want else line.startswith(want + " ") and len(line) > len(want) + 4
          for line, want in zip(got, rejects)), (got, rejects))

schema = json.loads(read("jan.detail.schema.json"))
check("--schema: a schema a type, the carried columns first",
      [(f["name"], f["type"]) for f in schema["fields"]] ==
      [("batch", "integer"), ("day", "date"), ("item", "string"), ("qty", "integer"), ("amount", "number"), ("paid", "boolean")],
      schema)
check("--schema: the labels of a carried field's codes",
      schema["fields"][0].get("categories") == [{"value": 1, "label": "first"}, {"value": 2, "label": "second"}], schema)
check("--schema: beside every type's CSV",
      sorted(n for n in os.listdir(work) if n.endswith(".schema.json")) ==
      ["jan.detail.schema.json", "jan.header.schema.json", "jan.trailer.schema.json"], os.listdir(work))

status, err = batch("-f", "hdt.toml", "--jsonl", "--typed", "-o", ".", "jan.dat")
check("--typed --jsonl: status", status == 0, err)
for kind, rows in expected.items():
    got = [json.loads(line) for line in read(f"jan.{kind}.jsonl").decode().splitlines()]
    want = [[float(v) if kind == "detail" and i == 4 and v is not None else v for i, v in enumerate(row)] for row in rows]
    check(f"--typed --jsonl: {kind} values", [list(obj.values()) for obj in got] == want, (got, want))

# Under --strict a value not of its type fails the job as a line no type
# takes does: status 1, the rejects kept, no type's file written.
for name in os.listdir(work):
    if name.startswith("jan.") and name != "jan.dat":
        os.remove(os.path.join(work, name))
status, err = batch("-f", "hdt.toml", "--csv", "--typed", "--strict", "-o", ".", "jan.dat")
check("--strict: status 1", status == 1, err)
check("--strict: says both", "refused under --strict: 1 line no record type takes and 4 values not of their type" in err, err)
check("--strict: only the rejects", sorted(n for n in os.listdir(work) if n.startswith("jan.")) == ["jan.dat", "jan.rejects"],
      os.listdir(work))
write("clean.dat", b"H00120240131\r\nDAPPLE 0012001234{P\r\nT00001\r\n")
status, err = batch("-f", "hdt.toml", "--csv", "--typed", "--strict", "-o", ".", "clean.dat")
check("--strict, every value of its type: status 0", status == 0 and read("clean.rejects") == b"", err)

# --sqlite: a table a type, named for it, its columns typed (the carried
# ones by their parent's types) after _file, _row and _line; read back with
# sqlite3 it holds the values the typed CSV holds; the values not of their
# type are in _rejects by table, row and column, the unmatched lines in
# _unmatched.
import sqlite3

def query(db, sql):
    with sqlite3.connect(os.path.join(work, db)) as connection:
        return connection.execute(sql).fetchall()

status, err = batch("-f", "hdt.toml", "--sqlite", "jan.db", "jan.dat")
check("--sqlite: status", status == 0, err)
check("--sqlite: the file's line", "jan.dat: 8 records (header 2, detail 5, trailer 1; 1 rejected), 8 rows, finished -> "
      "jan.db tables header, detail, trailer, unmatched lines in _unmatched; 4 values not of their type" in err, err)
check("--sqlite: a table a type", sorted(r[0] for r in query("jan.db", "SELECT name FROM sqlite_master WHERE type = 'table'"))
      == ["_labels", "_rejects", "_unmatched", "detail", "header", "trailer"])
check("--sqlite: typed columns",
      [(r[1], r[2]) for r in query("jan.db", "PRAGMA table_info(detail)")] ==
      [("_file", "TEXT"), ("_row", "INTEGER"), ("_line", "INTEGER"), ("batch", "INTEGER"), ("day", "TEXT"),
       ("item", "TEXT"), ("qty", "INTEGER"), ("amount", "REAL"), ("paid", "INTEGER")])
starts = {"header": [1, 7], "detail": [2, 3, 4, 6, 8], "trailer": [9]}
for kind, rows in expected.items():
    got = query("jan.db", f'SELECT * FROM "{kind}" ORDER BY _row')
    want = [("jan.dat", i + 1, starts[kind][i], *[float(v) if isinstance(v, str) and kind == "detail" and c == 4
                                                  else int(v) if isinstance(v, bool) else v for c, v in enumerate(row)])
            for i, row in enumerate(rows)]
    check(f"--sqlite: {kind} rows as the typed CSV's", got == want, (got, want))
got = query("jan.db", 'SELECT "table", row, "column", text FROM _rejects ORDER BY rowid')
want = [(kind, int(row), column, text.encode()) for kind, row, column, text in
        (re.match(r"\d+: value not of its type: row (\d+), column (\w+)\.(\w+): '(.*)'$", line).group(2, 1, 3, 4)
         for line in rejects if "value not" in line)]
check("--sqlite: the values not of their type in _rejects", got == want, (got, want))
check("--sqlite: the unmatched lines in _unmatched", query("jan.db", "SELECT * FROM _unmatched") == [("jan.dat", 5, b"Xjunk line")])

# --strict with --append: a file refused leaves the database as it was.
status, err = batch("-f", "hdt.toml", "--sqlite", "jan.db", "--append", "--strict", "clean.dat", "jan.dat")
check("--sqlite --strict: status 1", status == 1 and "refused under --strict" in err, err)
check("--sqlite --strict --append: nothing added", query("jan.db", "SELECT count(*) FROM detail") == [(5,)], err)
status, err = batch("-f", "hdt.toml", "--sqlite", "jan.db", "--append", "--type", "detail", "clean.dat")
check("--sqlite --append --type: the one table added to", status == 0 and
      query("jan.db", "SELECT _file, _row, _line, item FROM detail WHERE _file = 'clean.dat'") == [("clean.dat", 1, 2, "APPLE ")], err)

# A packed number's bytes do not survive in lines: the layout is refused
# before a line is read, naming the field and what to write instead.
layout = read("hdt.toml").decode()
write("packed.toml", layout.replace('sign = "zoned"', 'storage = "packed"').encode())
where = next(i for i, l in enumerate(layout.splitlines(), 1) if '"amount"' in l)
for name in os.listdir(work):
    if name.startswith("clean.") and name != "clean.dat":
        os.remove(os.path.join(work, name))
status, err = batch("-f", "packed.toml", "--csv", "--typed", "-o", ".", "clean.dat")
check("a packed field in record types is refused in words", status == 1 and
      f"packed.toml:{where}: detail.amount is packed decimal (COMP-3)" in err and "--record-length N" in err and
      sorted(n for n in os.listdir(work) if n.startswith("clean.")) == ["clean.dat"], (err, os.listdir(work)))

# Without --typed the same layout writes every field as its bytes are.
status, err = batch("-f", "hdt.toml", "--csv", "-o", ".", "jan.dat")
got = list(csv.reader(io.StringIO(read("jan.detail.csv").decode(), newline="")))
check("without --typed: text as it is, a missing code too", status == 0 and
      got[1] == ["001", "20240131", "APPLE ", "0012", "001234{", "P"] and got[2][2] == "PEAR  ", got)
check("without --typed: no value rejected", all("unmatched line" in l for l in read("jan.rejects").decode().splitlines()))
finish()
PYTHON
summary
