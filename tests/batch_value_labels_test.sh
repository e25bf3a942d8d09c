#!/usr/bin/env bash
# The labels of a DDI codebook's categories (catgry: catValu and labl) kept
# for harvel-batch: as the categories of the Table Schema beside the CSV,
# and in the table _labels of a database load, each value as its column
# holds it so the two join; --append brings them again without a second
# copy, a new load replaces a database that holds them, and a copybook's
# level 88 names go the same way. The values themselves stay as they are,
# but for a category marked missing, whose value is missing (a number's and
# a text's alike) and keeps its label.
# Usage: batch_value_labels_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the value label checks"
import csv, io, json, os, sqlite3, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish, folder_files, program_in

write, read = folder_files(work)
batch = program_in(build, "harvel-batch", work)

# A codebook in the DDI 2.5 syntax: the study, the file, then each variable
# with its location, its label, its categories and its format.
write("person.xml", b"""<?xml version="1.0" encoding="UTF-8"?>
<codeBook xmlns="ddi:codebook:2_5" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" version="2.5">
  <stdyDscr><citation><titlStmt><titl>Household survey</titl></titlStmt></citation></stdyDscr>
  <fileDscr ID="F1"><fileTxt><fileName>person.dat</fileName></fileTxt></fileDscr>
  <dataDscr>
    <var ID="V1" name="SEX" files="F1" intrvl="discrete">
      <location StartPos="1" EndPos="1" width="1" RecSegNo="1"/>
      <labl>Sex of the person</labl>
      <catgry><catValu>1</catValu><labl>Male</labl></catgry>
      <catgry><catValu>2</catValu><labl>Female</labl></catgry>
      <catgry missing="Y"><catValu>9</catValu><labl>Not stated</labl></catgry>
      <varFormat type="numeric" schema="other"/>
    </var>
    <var ID="V2" name="PAY" files="F1" dcml="2" intrvl="contin">
      <location StartPos="2" EndPos="6" width="5"/>
      <labl>Weekly pay</labl>
      <catgry><catValu>99999</catValu><labl xml:lang="en">Top coded</labl><labl xml:lang="fr">Plafond</labl></catgry>
      <varFormat type="numeric"/>
    </var>
    <var ID="V3" name="AREA" files="F1">
      <location StartPos="7" EndPos="8" width="2"/>
      <catgry><catValu>NE</catValu><labl>North East</labl></catgry>
      <catgry missing="Y"><catValu>ZZ</catValu><labl>Not known</labl></catgry>
      <varFormat type="character"/>
    </var>
  </dataDscr>
</codeBook>
""")
write("person.dat", b"112345NE\r\n299999ZZ\r\n9     NE\r\n")

status, err = batch("-f", "person.xml", "--csv", "--schema", "person.dat")
schema = json.loads(read("person.schema.json"))
categories = {f["name"]: f.get("categories") for f in schema["fields"]}
check("the schema lists each column's categories, a number's code as the number", status == 0 and categories == {
    "SEX": [{"value": 1, "label": "Male"}, {"value": 2, "label": "Female"}, {"value": 9, "label": "Not stated"}],
    "PAY": [{"value": 999.99, "label": "Top coded"}],
    "AREA": [{"value": "NE", "label": "North East"}, {"value": "ZZ", "label": "Not known"}]}, (err, categories))
check("the values are not replaced by their labels; a category marked missing is missing",
      list(csv.reader(io.StringIO(read("person.csv").decode())))[1:] ==
      [["1", "123.45", "NE"], ["2", "999.99", ""], ["", "", "NE"]] and "3 values missing" in err,
      (err, read("person.csv")))

def database():
    with sqlite3.connect(os.path.join(work, "survey.db")) as db:
        labels = sorted(db.execute('SELECT "table", "column", value, label FROM _labels'), key=repr)
        joined = list(db.execute('SELECT p._row, l.label FROM person p LEFT JOIN _labels l ON l."table" = \'person\' '
                                 'AND l."column" = \'SEX\' AND l.value = p.SEX ORDER BY p._file, p._row'))
        rows = db.execute("SELECT count(*) FROM person").fetchone()[0]
        values = list(db.execute("SELECT SEX, AREA FROM person ORDER BY _file, _row"))
    return labels, joined, rows, values

status, err = batch("-f", "person.xml", "--sqlite", "survey.db", "person.dat")
labels, joined, rows, values = database()
check("the load keeps every label in _labels, each value as its column holds it", status == 0 and labels == sorted([
    ("person", "SEX", 1.0, "Male"), ("person", "SEX", 2.0, "Female"), ("person", "SEX", 9.0, "Not stated"),
    ("person", "PAY", 999.99, "Top coded"), ("person", "AREA", "NE", "North East"),
    ("person", "AREA", "ZZ", "Not known")], key=repr), (err, labels))
check("a column's values join their labels", joined == [(1, "Male"), (2, "Female"), (3, None)], joined)
check("a category marked missing is NULL", values == [(1.0, "NE"), (2.0, None), (None, "NE")], values)
status, err = batch("-f", "person.xml", "--sqlite", "survey.db", "--append", "person.dat")
labels, joined, rows, values = database()
check("--append adds the rows and keeps one copy of the labels", status == 0 and rows == 6 and len(labels) == 6, (err, rows, labels))
status, err = batch("-f", "person.xml", "--sqlite", "survey.db", "person.dat")
labels, joined, rows, values = database()
check("a new load replaces a database that holds the labels", status == 0 and rows == 3 and len(labels) == 6, (err, rows))

write("account.cpy", b"""       01  ACCOUNT.
           05  ACCT-ID      PIC 9(4).
           05  STATE        PIC X.
               88  OPEN     VALUE 'O'.
               88  CLOSED   VALUES 'C' 'X'.
""")
write("account.dat", b"0001O\r\n0002X\r\n")
status, err = batch("-f", "account.cpy", "--sqlite", "books.db", "account.dat")
with sqlite3.connect(os.path.join(work, "books.db")) as db:
    labels = sorted(db.execute('SELECT "column", value, label FROM _labels'))
check("a copybook's level 88 names are the labels of their item's values",
      status == 0 and labels == [("STATE", "C", "CLOSED"), ("STATE", "O", "OPEN"), ("STATE", "X", "CLOSED")], (err, labels))
finish()
PYTHON
summary
