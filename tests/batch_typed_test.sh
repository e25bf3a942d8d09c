#!/usr/bin/env bash
# harvel-batch --typed and --schema: a copybook's fixture whose values are
# known, written as typed CSV and JSON Lines (read back with Python's csv
# and json), the Table Schema beside the CSV naming each column's type, the
# values not of their type in BASE.rejects with their row and column and
# counted on the file's line, and the same values as --sqlite loads;
# --strict failing a job or a load on such a value.
# Usage: batch_typed_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the typed output checks"
import csv, json, os, sqlite3, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish, folder_files, program_in

write, read = folder_files(work)
batch = program_in(build, "harvel-batch", work)

write("shop.cpy", b"""       01  SALE.
           05  SALE-ID      PIC 9(5).
           05  ITEM         PIC X(6).
           05  PRICE        PIC S9(4)V99.
           05  QTY          PIC S9(3) SIGN LEADING SEPARATE.
           05  KIND         PIC X.
               88  FOOD     VALUE 'F'.
               88  TOOL     VALUE 'T'.
""")
sales = [b"00001APPLE 00012{+003F", b"00002HAMMER00250J-001T", b"00003NAIL  0000X5+100T", b"00004               7 ",
         b"0000ZBOLT  00001E+002T"]
write("sales.dat", b"\r\n".join(sales) + b"\r\n")
known = [
    {"SALE-ID": 1, "ITEM": "APPLE ", "PRICE": 1.2, "QTY": 3, "KIND": "F"},
    {"SALE-ID": 2, "ITEM": "HAMMER", "PRICE": -25.01, "QTY": -1, "KIND": "T"},
    {"SALE-ID": 3, "ITEM": "NAIL  ", "PRICE": None, "QTY": 100, "KIND": "T"},
    {"SALE-ID": 4, "ITEM": "      ", "PRICE": None, "QTY": None, "KIND": " "},
    {"SALE-ID": None, "ITEM": "BOLT  ", "PRICE": 0.15, "QTY": 2, "KIND": "T"},
]

for edition in ("FlagQuoted", "AutoQuoted"):
    status, err = batch("-f", "shop.cpy", "--csv", "--schema", "sales.dat", edition=edition)
    check(f"{edition}: --schema runs", status == 0, err)
    check(f"{edition}: the line counts the values not of their type and the missing",
          "3 values not of their type (SALE-ID 1, PRICE 1, QTY 1); 1 value missing" in err, err)
    schema = json.loads(read("sales.schema.json"))
    types = {f["name"]: f["type"] for f in schema["fields"]}
    check(f"{edition}: the schema names each column's type",
          types == {"SALE-ID": "integer", "ITEM": "string", "PRICE": "number", "QTY": "integer", "KIND": "string"}, types)
    check(f"{edition}: the value labels are the schema's categories",
          schema["fields"][4].get("categories") == [{"value": "F", "label": "FOOD"}, {"value": "T", "label": "TOOL"}] and
          schema["missingValues"] == [""], schema)
    rows = list(csv.DictReader(read("sales.csv").decode().splitlines()))
    check(f"{edition}: typed CSV writes plain numbers with their decimals",
          [r["PRICE"] for r in rows] == ["1.20", "-25.01", "", "", "0.15"] and
          [r["SALE-ID"] for r in rows] == ["1", "2", "3", "4", ""] and [r["QTY"] for r in rows] == ["3", "-1", "100", "", "2"],
          rows)
    # Read by the schema, the CSV gives the known values.
    convert = {"integer": int, "number": float, "string": str}
    typed = [{k: (None if v == "" and types[k] != "string" else convert[types[k]](v)) for k, v in r.items()} for r in rows]
    check(f"{edition}: the CSV read by its schema is the fixture's values", typed == known, typed)
    rejects = read("sales.rejects").decode().splitlines()
    check(f"{edition}: each value not of its type is a reject with its row and column",
          [line.split(":")[0] for line in rejects] == ["row 3, column PRICE", "row 4, column QTY", "row 5, column SALE-ID"]
          and "'0000X5'" in rejects[0] and "'   7'" in rejects[1], rejects)

status, err = batch("-f", "shop.cpy", "--jsonl", "--typed", "sales.dat")
objects = [json.loads(line) for line in read("sales.jsonl").decode().splitlines()]
check("JSON Lines holds numbers as numbers and null for what is missing or not of its type",
      status == 0 and objects == known and isinstance(objects[0]["QTY"], int), objects)

# The database holds the same values as the typed CSV.
status, err = batch("-f", "shop.cpy", "--sqlite", "shop.db", "sales.dat")
with sqlite3.connect(os.path.join(work, "shop.db")) as db:
    loaded = [dict(zip(["SALE-ID", "ITEM", "PRICE", "QTY", "KIND"], row))
              for row in db.execute('SELECT "SALE-ID", ITEM, PRICE, QTY, KIND FROM shop ORDER BY _row')]
check("the database has the CSV's values", status == 0 and loaded == known, loaded)

# Several files at once, each with its own account.
write("clean.dat", sales[0] + b"\r\n" + sales[1] + b"\r\n")
status, err = batch("-f", "shop.cpy", "--csv", "--typed", "-j", "2", "sales.dat", "clean.dat")
check("each file's line counts its own values", status == 0 and
      "finished -> clean.csv\n" in err and
      "(SALE-ID 1, PRICE 1, QTY 1)" in err, err)
check("a file of no rejects has no rejects file", not os.path.exists(os.path.join(work, "clean.rejects")))
write("sales.dat", sales[0] + b"\r\n")
status, err = batch("-f", "shop.cpy", "--csv", "--typed", "sales.dat")
check("a run without rejects removes an earlier run's", status == 0 and not os.path.exists(os.path.join(work, "sales.rejects")), err)

# --strict: a value not of its type fails the job, status 1; only the
# rejects are written, the earlier output stays; a load keeps none of the
# file's rows. Without --typed or --sqlite there is nothing for it to judge.
write("sales.dat", b"\r\n".join(sales) + b"\r\n")
write("sales.csv", b"earlier\r\n")
status, err = batch("-f", "shop.cpy", "--csv", "--typed", "--strict", "sales.dat")
check("--strict --typed: status 1, the rejects written", status == 1 and
      "refused under --strict: 3 values not of their type, written to sales.rejects; no other output written" in err and
      len(read("sales.rejects").splitlines()) == 3, err)
check("--strict --typed: the earlier output stays", read("sales.csv") == b"earlier\r\n")
status, err = batch("-f", "shop.cpy", "--csv", "--typed", "--strict", "clean.dat")
check("--strict --typed, every value of its type: status 0", status == 0 and os.path.exists(os.path.join(work, "clean.csv")), err)
status, err = batch("-f", "shop.cpy", "--sqlite", "strict.db", "--strict", "clean.dat", "sales.dat")
with sqlite3.connect(os.path.join(work, "strict.db")) as db:
    files = db.execute("SELECT DISTINCT _file FROM shop").fetchall()
check("--strict --sqlite: status 1, the refused file's rows not kept", status == 1 and files == [("clean.dat",)] and
      "sales.dat: 5 records, refused under --strict: 3 values not of their type; none of its rows kept" in err, (files, err))
status, err = batch("-f", "shop.cpy", "--csv", "--strict", "sales.dat")
check("--strict without --typed is refused in words", status == 2 and "it goes with a layout file of record types, --typed or --sqlite" in err, err)
write("sales.dat", sales[0] + b"\r\n")

# Without --typed the values are the text as it stands.
status, err = batch("-f", "shop.cpy", "--csv", "sales.dat")
check("without --typed the CSV is text", read("sales.csv") == b"SALE-ID,ITEM,PRICE,QTY,KIND\r\n00001,APPLE ,00012{,+003,F\r\n", read("sales.csv"))
status, err = batch("-f", "shop.cpy", "--schema", "sales.dat")
check("--schema goes with --csv", status == 2 and "--schema describes the columns of CSV" in err, err)
finish()
PYTHON
summary
