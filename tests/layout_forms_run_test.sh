#!/usr/bin/env bash
# Every published layout form from end to end: a survey's person file of
# two lines a record, CR LF, and its layout as a SAS setup, SPSS syntax, a
# Stata do-file and two dictionaries, a DDI codebook, a layout table as a
# person writes one (its first column not at byte 1) and a list of widths.
# Each layout goes through harvel-fld and the real harvel of both editions,
# and through harvel-batch --csv, on the CR LF data and on the same data
# with LF line ends, and every value must be what a plain
# slicing of the lines gives; then the table of wrong layouts, each refused
# with the file, the line and the fault, status 1 and nothing written.
# Usage: layout_forms_run_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-fld" "$build/FlagQuoted/harvel" "$build/AutoQuoted/harvel" \
  "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the layout forms' checks"
import csv, io, os, random, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def run(program, folder, *args, edition="FlagQuoted"):
    return subprocess.run([f"{build}/{edition}/{program}", *args], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True)

def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)

def rows_of(raw):
    check("lines end in CR LF", raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), raw[-40:])
    return list(csv.reader(io.StringIO(raw.decode("ascii"), newline=""), strict=True))

# The person file: record line 1 holds a record type "P" in byte 1 that no
# layout names, then YEAR, SERIAL, STATE, COUNTY, a filler, Q1 to Q3; line 2
# AGE, SEX, INCOME, WEIGHT, NAME. (name, line, first, last), from 1.
COLUMNS = [("YEAR", 1, 2, 5), ("SERIAL", 1, 6, 13), ("STATE", 1, 14, 15), ("COUNTY", 1, 16, 18),
           ("Q1", 1, 21, 22), ("Q2", 1, 23, 24), ("Q3", 1, 25, 26),
           ("AGE", 2, 1, 3), ("SEX", 2, 4, 4), ("INCOME", 2, 5, 12), ("WEIGHT", 2, 13, 20), ("NAME", 2, 21, 40)]

rng = random.Random(20261220)
records = []
for n in range(60):
    line1 = "P" + rng.choice(["2019", "2020", "2021"]) + f"{rng.randrange(10**8):08d}" + \
            rng.choice(["06", "36", "48"]) + f"{rng.randrange(1000):03d}" + "  " + \
            "".join(rng.choice(["01", "02", "  ", "99"]) for _ in range(3)) + "    "
    name = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ -.'") for _ in range(rng.randrange(4, 20)))
    line2 = f"{rng.randrange(100):3d}" + rng.choice("12 ") + f"{rng.randrange(10**8):8d}" + \
            f"{rng.random() * 999:8.3f}" + name.ljust(20)
    assert len(line1) == 30 and len(line2) == 40
    records.append((line1, line2))
DATA = "".join(a + "\r\n" + b + "\r\n" for a, b in records).encode()

def sliced(columns):
    return [[rec[line - 1][first - 1:last] for _, line, first, last in columns] for rec in records]

LAYOUTS = {
    "survey.sas": """/* survey.sas: reads the person file */
DATA survey;
  INFILE 'survey.dat' LRECL=40 N=2;
  * two lines a person;
  INPUT #1 YEAR 2-5 SERIAL $ 6-13 STATE $ 14-15 @16 COUNTY 3.
           @21 Q1 2. Q2 2. Q3 2.
        #2 AGE 1-3 SEX $ 4 @5 INCOME 8. WEIGHT 13-20 .3 @21 NAME $CHAR20.;
  LABEL YEAR = 'Survey year' SERIAL = 'Household serial number'
        INCOME = 'Total personal income';
RUN;
""",
    "survey.sps": """* survey.sps: reads the person file.
FILE HANDLE survey /NAME='survey.dat'.
DATA LIST FILE=survey FIXED RECORDS=2
  /1 YEAR 2-5 SERIAL 6-13 (A) STATE 14-15 (A) COUNTY 16-18 Q1 TO Q3 21-26
  /2 AGE 1-3 SEX 4 (A) INCOME 5-12 WEIGHT 13-20 (3) NAME 21-40 (A).
VARIABLE LABELS YEAR 'Survey year' /INCOME 'Total personal income'.
EXECUTE.
""",
    "survey.do": """* survey.do: reads the person file
clear
infix 2 lines ///
  1: int YEAR 2-5 str SERIAL 6-13 str STATE 14-15 COUNTY 16-18 ///
     byte Q1 21-22 byte Q2 23-24 byte Q3 25-26 ///
  2: AGE 1-3 str SEX 4 long INCOME 5-12 WEIGHT 13-20 str NAME 21-40 ///
  using survey.dat
describe
""",
    "survey.dct": """dictionary using survey.dat {
  * the person file, two lines a person
  _lines(2)
  _line(1)
  _column(2)   int    YEAR    %4f   "Survey year"
               str8   SERIAL  %8s   "Household serial number"
               str2   STATE   %2s
               int    COUNTY  %3f
  _skip(2)     byte   Q1      %2f
               byte   Q2      %2f
               byte   Q3      %2f
  _line(2)
               int    AGE     %3f
               str1   SEX     %1s
               long   INCOME  %8f   "Total personal income"
               float  WEIGHT  %8.3f
               str20  NAME    %20s
}
""",
    "survey_infix.dct": """infix dictionary using survey.dat {
  2 lines
  1: YEAR 2-5
     str SERIAL 6-13
     str STATE 14-15
     COUNTY 16-18
     Q1 21-22
     Q2 23-24
     Q3 25-26
  2: AGE 1-3
     str SEX 4
     INCOME 5-12
     WEIGHT 13-20
     str NAME 21-40
}
""",
    "survey.xml": """<?xml version="1.0" encoding="UTF-8"?>
<ddi:codeBook xmlns:ddi="ddi:codebook:2_5" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" version="2.5">
  <ddi:stdyDscr><ddi:citation><ddi:titlStmt><ddi:titl>Person file</ddi:titl></ddi:titlStmt></ddi:citation></ddi:stdyDscr>
  <ddi:fileDscr ID="F1"><ddi:fileTxt><ddi:fileName>survey.dat</ddi:fileName>
    <ddi:dimensns><ddi:caseQnty>60</ddi:caseQnty><ddi:recPrCas>2</ddi:recPrCas></ddi:dimensns></ddi:fileTxt></ddi:fileDscr>
  <ddi:dataDscr>
""" + "".join(f"""    <ddi:var ID="V{i + 1}" name="{name}" files="F1" intrvl="discrete">
      <ddi:location StartPos="{first}" EndPos="{last}" width="{last - first + 1}" RecSegNo="{line}"/>
      <ddi:labl>{name.title()}</ddi:labl>
    </ddi:var>
""" for i, (name, line, first, last) in enumerate(COLUMNS)) + """  </ddi:dataDscr>
</ddi:codeBook>
""",
    # A table as a person writes one: positions from 1, the first at byte 2,
    # columns under other names, and a column kept for the reader.
    "survey_layout.csv": "Variable,Record,Start,End,Description\r\n" + "".join(
        f"{name},{line},{first},{last},the {name.lower()}\r\n" for name, line, first, last in COLUMNS),
}

for layout, text in LAYOUTS.items():
    folder = f"{work}/{layout.replace('.', '_')}"
    os.makedirs(folder)
    write(f"{folder}/survey.dat", DATA)
    write(f"{folder}/{layout}", text)
    want = sliced(COLUMNS)
    done = run("harvel-fld", folder, "-o", "survey.fld", "--output-ext", ".xtr", layout)
    check(f"{layout}: harvel-fld exits 0", done.returncode == 0, done.stderr.decode(errors="replace"))
    if done.returncode != 0:
        continue
    for edition in ("FlagQuoted", "AutoQuoted"):
        ran = subprocess.run(["setsid", "-w", f"{build}/{edition}/harvel", ".dat", ".xtr", ".fld", "survey"],
                             cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
        check(f"{layout} {edition}: harvel finishes", ran.returncode == 0 and b"FINISHED" in ran.stdout, ran.stdout)
        with open(f"{folder}/survey.xtr", "rb") as f:
            got = rows_of(f.read())
        check(f"{layout} {edition}: every value as a slicing of the lines gives it", got == want,
              f"\n  want {want[:2]}\n  got  {got[:2]}")
    os.makedirs(f"{folder}/out")
    done = run("harvel-batch", folder, "-f", layout, "--csv", "-o", "out", "survey.dat", edition="AutoQuoted")
    check(f"{layout}: harvel-batch exits 0", done.returncode == 0, done.stderr.decode(errors="replace"))
    check(f"{layout}: harvel-batch names the output .csv", os.listdir(f"{folder}/out") == ["survey.csv"],
          os.listdir(f"{folder}/out"))
    if os.path.exists(f"{folder}/out/survey.csv"):
        with open(f"{folder}/out/survey.csv", "rb") as f:
            got = rows_of(f.read())
        check(f"{layout}: harvel-batch's header is the layout's names", got[:1] == [[c[0] for c in COLUMNS]], got[:1])
        check(f"{layout}: harvel-batch's values are the slicing's", got[1:] == want,
              f"\n  want {want[:2]}\n  got  {got[1:3]}")
    # The same data with LF line ends, as most published files have them:
    # harvel-batch reads it to the same values.
    write(f"{folder}/survey_lf.dat", DATA.replace(b"\r\n", b"\n"))
    done = run("harvel-batch", folder, "-f", layout, "--csv", "-o", "out", "survey_lf.dat", edition="AutoQuoted")
    check(f"{layout}, LF data: harvel-batch exits 0", done.returncode == 0, done.stderr.decode(errors="replace"))
    if os.path.exists(f"{folder}/out/survey_lf.csv"):
        with open(f"{folder}/out/survey_lf.csv", "rb") as f:
            got = rows_of(f.read())
        check(f"{layout}, LF data: harvel-batch's values are the slicing's", got[1:] == want,
              f"\n  want {want[:2]}\n  got  {got[1:3]}")
    else:
        check(f"{layout}, LF data: harvel-batch writes survey_lf.csv", False, os.listdir(f"{folder}/out"))

# The table's base: the first column at byte 2, no start of 0, so starts
# count from 1 and harvel-fld says so; YEAR must not move a byte.
folder = f"{work}/survey_layout_csv"
done = run("harvel-fld", folder, "survey_layout.csv")
check("table: one note says which base was taken", done.stderr.count(b"note:") == 1 and
      b"count from 1, since no start is 0; give --zero-based" in done.stderr, done.stderr)
check("table: YEAR from byte 2", done.stdout.split(b"\r\n")[1] == b"1,2,4,0,3,0,0", done.stdout)
done = run("harvel-fld", folder, "--zero-based", "survey_layout.csv")
check("table --zero-based: YEAR from byte 3, and no note", done.stdout.split(b"\r\n")[1] == b"1,3,4,0,3,0,0" and
      b"note" not in done.stderr, done.stdout + done.stderr)

# A list of widths: the first columns of line 1 end to end, unnamed, so the
# batch header is c1, c2, ...
folder = f"{work}/widths"
os.makedirs(f"{folder}/out")
write(f"{folder}/survey.dat", b"".join(a.encode() + b"\r\n" for a, _ in records))
write(f"{folder}/widths.txt", "1\n4\n8\n2\n3\n")
done = run("harvel-batch", folder, "-f", "widths.txt", "--csv", "-o", "out", "survey.dat", edition="FlagQuoted")
check("widths: harvel-batch exits 0", done.returncode == 0, done.stderr)
if done.returncode == 0:
    with open(f"{folder}/out/survey.csv", "rb") as f:
        got = rows_of(f.read())
    want = [[a[0:1], a[1:5], a[5:13], a[13:15], a[15:18]] for a, _ in records]
    check("widths: c1 to c5, and the slicing's values", got[0] == ["c1", "c2", "c3", "c4", "c5"] and got[1:] == want,
          got[:2])
# A .fld keeps its own output extension; a table never names one.
write(f"{folder}/t.csv", "name,start,length\r\na,1,4\r\n")
done = run("harvel-batch", folder, "-f", "t.csv", "-o", "out", "survey.dat", edition="FlagQuoted")
check("a table given to -f: read as a table, output .csv",
      done.returncode == 0 and b"60 records" in done.stderr and os.path.exists(f"{folder}/out/survey.csv"), done.stderr)
write(f"{folder}/t.fld", "1,.dat,.txt\r\n1,1,4,0,1,0,0\r\n")
done = run("harvel-batch", folder, "-f", "t.fld", "-o", "out", "survey.dat", edition="FlagQuoted")
check("a .fld given to -f: its own extension", done.returncode == 0 and os.path.exists(f"{folder}/out/survey.txt"),
      done.stderr)

# --- Wrong layouts: the file, the line, the fault; status 1; nothing written ---
errors = [
    # file, text, what the message holds
    ("bad.sas", "data x;\n  input NAME $ AGE;\nrun;\n", ["bad.sas", "line 2", "list input"]),
    ("bad.sps", "DATA LIST FIXED\n  /1 A 1-4\n     B 3-6.\n", ["bad.sps", "line 3", "columns A (bytes 1 to 4) and B (bytes 3 to 6) overlap"]),
    ("bad.do", "infix A B 1-4 using x.dat\n", ["bad.do", "line 1", "several names (A B)"]),
    ("bad.dct", "dictionary {\n  int AGE\n}\n", ["bad.dct", "line 2", "AGE has no input format"]),
    ("bad.xml", "<codeBook><dataDscr>\n<var name=\"A\"/>\n<var name=\"B\"/></dataDscr></codeBook>\n",
     ["bad.xml", "gives no variable a location"]),
    ("bad.xml", "<codeBook><dataDscr>\n<var name=\"A\"><location StartPos=\"1\" width=\"2\"/></var>\n<var name=\"B\"/>",
     ["bad.xml", "line 3", "not well formed"]),
    ("bad.txt", "4\n4\nfour\n", ["bad.txt", "line 3", "\"four\" is not a width"]),
    ("bad.csv", "name,start,length\r\nA,1,4\r\nB,999999990,20\r\n", ["bad.csv", "line 3", "column B"]),
    ("bad.csv", "name,start,end\r\nA,5,4\r\n", ["bad.csv", "line 2", "ends at 4, before its start 5"]),
    ("notes.txt", "Please see the codebook.\n", ["notes.txt is none of the layout forms", "SAS INPUT", "DDI codebook"]),
    ("job.fld", "1,.dat,.xtr\r\n1,1,4,0,1,0,0\r\n", ["job.fld is a field-definition file already"]),
]
for i, (name, text, words) in enumerate(errors):
    folder = f"{work}/error{i}"
    os.makedirs(folder)
    write(f"{folder}/{name}", text)
    write(f"{folder}/survey.dat", DATA)
    done = run("harvel-fld", folder, "-o", "out.fld", name)
    err = done.stderr.decode(errors="replace")
    check(f"harvel-fld {name} #{i}: status 1", done.returncode == 1, f"status {done.returncode}: {err}")
    check(f"harvel-fld {name} #{i}: says where and what", all(w in err for w in words), err)
    check(f"harvel-fld {name} #{i}: writes nothing", sorted(os.listdir(folder)) == sorted([name, "survey.dat"]))
    if name == "job.fld":
        continue  # harvel-batch takes a .fld as it is
    os.makedirs(f"{folder}/out")
    done = run("harvel-batch", folder, "-f", name, "--csv", "-o", "out", "survey.dat")
    err = done.stderr.decode(errors="replace")
    check(f"harvel-batch {name} #{i}: status 1, and why", done.returncode == 1 and all(w in err for w in words),
          f"status {done.returncode}: {err}")
    check(f"harvel-batch {name} #{i}: writes nothing", os.listdir(f"{folder}/out") == [], os.listdir(f"{folder}/out"))

folder = f"{work}/widths"
done = run("harvel-batch", folder, "-f", "t.csv", "--csv", "--header-from", "t.csv", "survey.dat")
check("--header-from with a layout that names its columns: refused",
      done.returncode == 2 and b"names its own" in done.stderr, done.stderr)
done = run("harvel-batch", folder, "-f", "t.fld", "--zero-based", "survey.dat")
check("--zero-based with a .fld: refused", done.returncode == 1 and b"is a field-definition file" in done.stderr,
      done.stderr)
done = run("harvel-fld", folder, "--zero-based", "widths.txt")
check("--zero-based with widths: refused", done.returncode == 1 and b"count" in done.stderr, done.stderr)

finish()
PYTHON
summary
