#!/usr/bin/env bash
# harvel-batch --long: a weather file of 31 day-groups a line (a value and
# three flags at a stride of 8, the 30th day across the 255-byte piece of
# the line) written one row a day is the plain reshaping of the wide output,
# in CSV of both editions, JSON Lines, typed CSV and SQLite, on the block
# path and on the reading by characters (UTF-8); a copybook's OCCURS on a
# group is a group too; a group of a record type likewise; and the
# refusals in words.
# Usage: batch_long_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the long form checks"
import csv, io, json, os, random, sqlite3, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish, folder_files, program_in

write, read = folder_files(work)
batch = program_in(build, "harvel-batch", work)

write("weather.toml", b"""[[type]]
name = "daily"
fields = [
  { name = "station", start = 1, length = 11 },
  { name = "year", start = 12, length = 4, type = "integer" },
  { name = "month", start = 16, length = 2, type = "integer" },
  { name = "element", start = 18, length = 4 },
]

[[type.group]]
name = "day"
occurs = 31
stride = 8
fields = [
  { name = "value", start = 22, length = 5, type = "integer" },
  { name = "mflag", start = 27, length = 1 },
  { name = "qflag", start = 28, length = 1 },
  { name = "sflag", start = 29, length = 1 },
]
""")
rng = random.Random(28)
def weather(stations):
    lines = []
    for station in stations:
        for month in (1, 2, 12):
            for element in ("TMAX", "TMIN", "PRCP"):
                line = station + "2024" + "%02d" % month + element
                for day in range(31):
                    value = -9999 if rng.random() < 0.2 else rng.randint(-400, 450)
                    line += "%5d" % value + rng.choice(" T") + rng.choice(" XI") + rng.choice(" 7W")
                lines.append(line)
    return lines
plain = weather(["USW00094728", "USC00305800"])
# One value not a number: the long form names its own row.
plain[4] = plain[4][:21 + 8 * 2] + "12X45" + plain[4][21 + 8 * 2 + 5:]
write("plain.dat", "\n".join(plain).encode() + b"\n")
# Characters past ASCII send the file through the reading by characters.
write("named.dat", "\r\n".join(weather(["Z\u00fcrich-SMA", "S\u00e3o Paulo "])).encode() + b"\r\n")

def reshaped(header, rows):
    """The wide rows as one row a day, by the names of the header."""
    record = header[:4]
    group = ["value", "mflag", "qflag", "sflag"]
    out = [record + ["day"] + group]
    for row in rows:
        named = dict(zip(header, row))
        for day in range(1, 32):
            out.append([named[n] for n in record] + [str(day)] + [named[f"{n}_{day}"] for n in group])
    return out

def csv_rows(data):
    return list(csv.reader(io.StringIO(data.decode(), newline="")))

def csv_bytes(rows):
    text = io.StringIO()
    csv.writer(text, lineterminator="\r\n").writerows(rows)
    return text.getvalue().encode()

os.makedirs(os.path.join(work, "wide"))
for edition in ("FlagQuoted", "AutoQuoted"):
    for data in ("plain", "named"):
        status, err = batch("-f", "weather.toml", "--csv", "-o", "wide", f"{data}.dat", edition=edition)
        wide = csv_rows(read(f"wide/{data}.csv"))
        check(f"{edition} {data}: the wide form has a column a day's field", status == 0 and len(wide[0]) == 4 + 31 * 4
              and wide[0][4:9] == ["value_1", "mflag_1", "qflag_1", "sflag_1", "value_2"], err)
        status, err = batch("-f", "weather.toml", "--csv", "--long", f"{data}.dat", edition=edition)
        check(f"{edition} {data}: --long is the reshaping of the wide form, byte for byte",
              status == 0 and read(f"{data}.csv") == csv_bytes(reshaped(wide[0], wide[1:])), err)
        check(f"{edition} {data}: the file's line counts records", f"{len(plain)} records" in err, err)
check("the reading by characters kept the station's letters", "Z\u00fcrich-SMA" in read("named.csv").decode())

# JSON Lines: the objects of the wide form reshaped.
status, err = batch("-f", "weather.toml", "--jsonl", "-o", "wide", "plain.dat")
wide = [json.loads(line) for line in read("wide/plain.jsonl").decode().splitlines()]
status, err = batch("-f", "weather.toml", "--jsonl", "--long", "plain.dat")
long = [json.loads(line) for line in read("plain.jsonl").decode().splitlines()]
expected = reshaped(list(wide[0]), [list(o.values()) for o in wide])
check("--jsonl --long is the reshaping of the wide objects, keys in order",
      status == 0 and [list(o.items()) for o in long] == [list(zip(expected[0], r)) for r in expected[1:]], long[:2])

# Typed: the same reshaping of the typed wide values, the day an integer,
# and the value that is no number named by its long row.
status, err = batch("-f", "weather.toml", "--csv", "--typed", "-o", "wide", "plain.dat")
wide = csv_rows(read("wide/plain.csv"))
status, err = batch("-f", "weather.toml", "--csv", "--schema", "--long", "plain.dat")
check("--typed --long is the reshaping of the typed wide form",
      status == 0 and read("plain.csv") == csv_bytes(reshaped(wide[0], wide[1:])), err)
schema = json.loads(read("plain.schema.json"))
check("the schema of the long form types the day as an integer",
      [(f["name"], f["type"]) for f in schema["fields"]][3:6] == [("element", "string"), ("day", "integer"), ("value", "integer")],
      schema["fields"])
rejects = read("plain.rejects").decode()
check("a value not of its type is a reject of its long row", rejects.startswith("row %d, column value:" % (4 * 31 + 3)), rejects)

# SQLite: the long table holds the typed long rows.
status, err = batch("-f", "weather.toml", "--sqlite", "weather.db", "--long", "plain.dat")
with sqlite3.connect(os.path.join(work, "weather.db")) as db:
    columns = [row[1] for row in db.execute("PRAGMA table_info(weather)")]
    loaded = list(db.execute("SELECT _row, station, year, day, value, sflag FROM weather ORDER BY _row"))
typed = csv_rows(read("plain.csv"))[1:]
as_number = lambda text: None if text == "" else int(text)
check("the database has a row a day", status == 0 and "%d rows" % (len(plain) * 31) in err and
      columns == ["_file", "_row", "station", "year", "month", "element", "day", "value", "mflag", "qflag", "sflag"], err)
check("the database's rows are the long CSV's values",
      loaded == [(i + 1, r[0], int(r[1]), int(r[4]), as_number(r[5]), r[8]) for i, r in enumerate(typed)], loaded[:3])

# A copybook: OCCURS on a group is a group, named for it; OCCURS on an
# item, and FILLER, stay as they are.
write("sales.cpy", b"""       01  SHOP-MONTH.
           05  SHOP-ID        PIC X(4).
           05  WEEK OCCURS 4 TIMES.
               10  SOLD       PIC 9(3).
               10  FILLER     PIC X.
               10  RETURNED   PIC 9(2).
           05  TAX            PIC 9 OCCURS 2 TIMES.
           05  REGION         PIC XX.
""")
shops = [b"S001" + b"123 45" + b"006 07" + b"200 00" + b"199 00" + b"12" + b"NW",
         b"S002" + b"001 01" + b"002 02" + b"003 03" + b"004 04" + b"57" + b"SE"]
write("shops.dat", b"\r\n".join(shops) + b"\r\n")
status, err = batch("-f", "sales.cpy", "--csv", "-o", "wide", "shops.dat")
wide = csv_rows(read("wide/shops.csv"))
check("the copybook's wide form is as before: a column an occurrence", wide[0] ==
      ["SHOP-ID", "SOLD_1", "RETURNED_1", "SOLD_2", "RETURNED_2", "SOLD_3", "RETURNED_3", "SOLD_4", "RETURNED_4",
       "TAX_1", "TAX_2", "REGION"], wide[0])
status, err = batch("-f", "sales.cpy", "--csv", "--long", "shops.dat")
long = csv_rows(read("shops.csv"))
expected = [["SHOP-ID", "WEEK", "SOLD", "RETURNED", "TAX_1", "TAX_2", "REGION"]]
for row in wide[1:]:
    for week in range(4):
        expected.append([row[0], str(week + 1), row[1 + 2 * week], row[2 + 2 * week]] + row[9:])
check("the copybook's --long is a row a week, the other columns on each", status == 0 and long == expected, long)
# Written as a layout file, the copybook's group is a [[type.group]] in its
# place, which writes the same long rows.
done = subprocess.run([f"{build}/FlagQuoted/harvel-fld", "-o", "sales.fld", "--layout-file-out", "sales.toml", "sales.cpy"],
                      capture_output=True, cwd=work)
status, err = batch("-f", "sales.toml", "--csv", "--long", "-o", "wide", "shops.dat")
check("the copybook written as a layout file writes the same long rows",
      done.returncode == 0 and b"[[type.group]]" in read("sales.toml") and status == 0 and
      csv_rows(read("wide/shops.csv")) == expected, (done.stderr, err, read("sales.toml")))

# Record types: a group of one type written long, its carried column and
# the columns after the group on each row, every other type as it was; in
# CSV, typed JSON Lines and SQLite alike the reshaping of the wide rows.
write("stations.toml", b"""[[type]]
name = "station"
when = { at = 1, equals = "S" }
fields = [ { name = "station", start = 2, length = 6 } ]

[[type]]
name = "reading"
when = { at = 1, equals = "R" }
parent = "station"
carry = ["station"]
fields = [
  { name = "month", start = 2, length = 2, type = "integer" },
  { group = "day" },
  { name = "note", start = 19, length = 3 },
]

[[type.group]]
name = "day"
occurs = 3
stride = 5
fields = [ { name = "value", start = 4, length = 4, type = "integer" }, { name = "flag", start = 8, length = 1 } ]
""")
write("stations.dat", b"SAB,12\r\nR01  12T  -3 1234 ok,\r\nR02  -9 12X4 0007Tno\r\nX junk\r\nSCD\"34\r\nR03   1    2    3  \r\n")

def reshaped_by(header, rows, group, fields, occurs):
    """Wide rows as one row an occurrence of `group`, found by the names."""
    in_group = {f"{n}_{k}" for n in fields for k in range(1, occurs + 1)}
    at = next(i for i, name in enumerate(header) if name in in_group)
    before, after = header[:at], [n for n in header[at:] if n not in in_group]
    out = [before + [group] + fields + after]
    for row in rows:
        named = dict(zip(header, row))
        for k in range(1, occurs + 1):
            out.append([named[n] for n in before] + [str(k)] + [named[f"{n}_{k}"] for n in fields] + [named[n] for n in after])
    return out

status, err = batch("-f", "stations.toml", "--csv", "-o", "wide", "stations.dat")
wide = csv_rows(read("wide/stations.reading.csv"))
check("record types: the wide form", status == 0 and wide[0] ==
      ["station", "month", "value_1", "flag_1", "value_2", "flag_2", "value_3", "flag_3", "note"], (err, wide))
status, err = batch("-f", "stations.toml", "--csv", "--long", "stations.dat")
check("record types: --long is the reshaping of the type's wide rows, byte for byte", status == 0 and
      read("stations.reading.csv") == csv_bytes(reshaped_by(wide[0], wide[1:], "day", ["value", "flag"], 3)),
      (err, read("stations.reading.csv")))
check("record types: the other types as they were, the unmatched line rejected",
      read("stations.station.csv") == read("wide/stations.station.csv") and
      read("stations.rejects") == read("wide/stations.rejects") == b"4: unmatched line: X junk\r\n", err)

status, err = batch("-f", "stations.toml", "--jsonl", "--typed", "-o", "wide", "stations.dat")
wide = [json.loads(line) for line in read("wide/stations.reading.jsonl").decode().splitlines()]
status, err = batch("-f", "stations.toml", "--jsonl", "--typed", "--long=day", "stations.dat")
long = [json.loads(line) for line in read("stations.reading.jsonl").decode().splitlines()]
expected = reshaped_by(list(wide[0]), [list(o.values()) for o in wide], "day", ["value", "flag"], 3)
expected = [[int(v) if i == 2 else v for i, v in enumerate(row)] for row in expected[1:]]
check("record types: typed JSON Lines --long is the reshaping of the typed wide objects", status == 0 and
      [list(o.values()) for o in long] == expected and list(long[0]) == ["station", "month", "day", "value", "flag", "note"],
      (err, long))
rejects = read("stations.rejects").decode()
check("record types: a value not of its type is a reject of its long row",
      "3: value not of its type: row 5, column reading.value: '12X4'" in rejects, rejects)

status, err = batch("-f", "stations.toml", "--sqlite", "stations.db", "--long", "stations.dat")
with sqlite3.connect(os.path.join(work, "stations.db")) as db:
    columns = [row[1] for row in db.execute("PRAGMA table_info(reading)")]
    loaded = [list(row) for row in db.execute("SELECT station, month, day, value, flag, note FROM reading ORDER BY _row")]
    lines = [row[0] for row in db.execute("SELECT _line FROM reading ORDER BY _row")]
check("record types: the database's long table holds the long rows", status == 0 and
      columns == ["_file", "_row", "_line", "station", "month", "day", "value", "flag", "note"] and
      loaded == [[None if v is None else v for v in row] for row in expected] and lines == [2, 2, 2, 3, 3, 3, 6, 6, 6],
      (err, columns, loaded))

# Refusals, in words.
write("two.cpy", b"""       01  R.
           05  A OCCURS 2 TIMES.
               10  X  PIC X.
           05  B OCCURS 3 TIMES.
               10  Y  PIC X.
""")
write("two.dat", b"12345\r\n")
status, err = batch("-f", "two.cpy", "--csv", "--long=B", "two.dat")
check("--long=NAME writes that group long, the other wide",
      status == 0 and csv_rows(read("two.csv")) == [["X_1", "X_2", "B", "Y"], ["1", "2", "1", "3"], ["1", "2", "2", "4"],
                                                    ["1", "2", "3", "5"]], read("two.csv"))
write("staff.fld", b"1,.dat,.xtr\r\n1,1,3,0,1,0,0\r\n")
write("bad.toml", read("weather.toml").replace(b"stride = 8", b"stride = 7"))
for args, code, words in [
        (["-f", "weather.toml", "--long", "plain.dat"], 2, "--long writes rows of values, one an occurrence of a group: give --csv"),
        (["-f", "staff.fld", "--csv", "--long", "plain.dat"], 2, "the layout staff.fld has none (a layout file's [[type.group]]"),
        (["-f", "two.cpy", "--csv", "--long", "two.dat"], 2, "has the repeated groups A, B: name the one to write long, --long=NAME"),
        (["-f", "two.cpy", "--csv", "--long=C", "two.dat"], 2, "--long=C: the layout two.cpy has no such group; its groups are A, B"),
        (["-f", "stations.toml", "--csv", "--long=week", "stations.dat"], 2,
         "--long=week: the layout stations.toml has no such group; its groups are day"),
        (["-f", "bad.toml", "--csv", "plain.dat"], 1,
         "bad.toml:10: the group day's fields take bytes 22 to 29, 8 bytes, more than its stride of 7"),
        ]:
    status, err = batch(*args)
    check(f"{' '.join(args)}: refused", status == code and words in err, (status, err))
finish()
PYTHON
summary
