#!/usr/bin/env bash
# A copybook of several records run as record types: harvel-batch -f writes
# one CSV for each record, told apart by the level 88 conditions of the
# record code, each compared with a plain slicing of its lines; harvel-fld
# --layout-file-out writes the same types as a layout file that runs the
# same; a copybook that does not tell its records apart is refused by
# harvel-batch in words, and harvel-fld writes its types without tests,
# which run once the user gives them.
# Usage: copybook_records_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch" "$build/FlagQuoted/harvel-fld"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the copybook record checks"
import csv, io, os, re, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish, folder_files, program_in

write, read = folder_files(work)
def run(program, *args):
    return program_in(build, program, work)(*args)

def outputs(base):
    return {n: read(n) for n in sorted(os.listdir(work)) if n.startswith(base + ".") and n.endswith(".csv")}

def clear(base):
    for n in os.listdir(work):
        if n.startswith(base + ".") and (n.endswith(".csv") or n.endswith(".rejects")):
            os.remove(os.path.join(work, n))

copybook = b"""      * A transfer file: a header, its entries and a trailer.
       01  HEADER-REC.
           05  REC-TYPE          PIC X.
               88  IS-HEADER     VALUE 'H'.
           05  BANK-NAME         PIC X(10).
           05  RUN-DATE          PIC 9(8).
       01  ENTRY-REC.
           05  REC-TYPE          PIC X.
               88  IS-CREDIT     VALUE 'C'.
               88  IS-DEBIT      VALUE 'D'.
           05  ACCOUNT           PIC 9(6).
           05  FILLER            PIC X.
           05  AMOUNT            PIC S9(5)V99.
       01  TRAILER-REC REDEFINES ENTRY-REC.
           05  REC-TYPE          PIC X.
               88  IS-TRAILER    VALUE 'T'.
           05  ENTRY-COUNT       PIC 9(4).
"""
write("bank.cpy", copybook)
lines = [b"HFIRSTBANK 20261220", b"C000123 001234{", b'D000124,"X"0050J', b"T0002", b"X a line of no record",
         b"C00012"]
write("bank.dat", b"\r\n".join(lines) + b"\r\n")

# Each type's rows, sliced by hand from the copybook's positions.
slices = {
    "HEADER-REC": (b"H", [("REC-TYPE", 0, 1), ("BANK-NAME", 1, 10), ("RUN-DATE", 11, 8)]),
    "ENTRY-REC": (b"CD", [("REC-TYPE", 0, 1), ("ACCOUNT", 1, 6), ("AMOUNT", 8, 7)]),
    "TRAILER-REC": (b"T", [("REC-TYPE", 0, 1), ("ENTRY-COUNT", 1, 4)]),
}
expected = {}
for name, (codes, fields) in slices.items():
    text = io.StringIO(newline="")
    out = csv.writer(text, lineterminator="\r\n")
    out.writerow([f[0] for f in fields])
    for line in lines:
        if line[:1] and line[:1] in codes:
            out.writerow([line[s:s + n].decode() for _, s, n in fields])
    expected[f"bank.{name}.csv"] = text.getvalue().encode()

status, err = run("harvel-batch", "-f", "bank.cpy", "bank.dat")
check("the copybook runs as record types", status == 0, err)
got = outputs("bank")
check("one CSV for each record, as a plain slicing gives", got == expected, (got, expected))
check("the line no record takes is a reject", read("bank.rejects") == b"5: unmatched line: X a line of no record\r\n",
      read("bank.rejects"))
check("the report counts each type", "HEADER-REC 1, ENTRY-REC 3, TRAILER-REC 1; 1 rejected" in err, err)
clear("bank")
status, err = run("harvel-batch", "-f", "bank.cpy", "--csv", "--typed", "bank.dat")
check("--typed runs with the copybook's record types", status == 0, err)
rows = list(csv.reader(io.StringIO(read("bank.ENTRY-REC.csv").decode(), newline=""))) if status == 0 else [[]] * 4
check("--typed writes each record's items by their pictures",
      len(rows) == 4 and rows[1] == ["C", "123", "123.40"] and rows[2][2] == "" and rows[3][1:] == ["12", ""] and
      "1 value not of its type (ENTRY-REC.AMOUNT 1)" in err, (rows, err))
clear("bank")

status, err = run("harvel-fld", "bank.cpy")
check("harvel-fld without --layout-file-out writes nothing", status == 1 and
      "describes 3 kinds of record (HEADER-REC, ENTRY-REC, TRAILER-REC), which one definition file cannot cut: "
      "give --layout-file-out FILE" in err, err)
status, err = run("harvel-fld", "--layout-file-out", "bank.toml", "bank.cpy")
check("harvel-fld writes the layout file", status == 0, err)
toml = read("bank.toml").decode()
check("each type has its test from the conditions", 'when = { at = 1, one_of = ["C", "D"] }' in toml, toml)
clear("bank")
status, err = run("harvel-batch", "-f", "bank.toml", "bank.dat")
check("the layout file runs", status == 0, err)
check("the layout file writes what the copybook writes", outputs("bank") == expected, outputs("bank"))

# The same records without conditions: nothing tells them apart.
plain = re.sub(rb"\n +88 [^\n]*", b"", copybook)
write("plain.cpy", plain)
clear("plain")
write("plain.dat", b"\r\n".join(lines) + b"\r\n")
status, err = run("harvel-batch", "-f", "plain.cpy", "plain.dat")
check("harvel-batch refuses records it cannot tell apart, in words", status == 1 and
      "its 3 records are not told apart" in err and "harvel-fld --layout-file-out FILE.toml plain.cpy" in err, err)
check("and writes nothing", not [n for n in os.listdir(work) if n.startswith("plain.") and n[6:] not in ("cpy", "dat")],
      os.listdir(work))
status, err = run("harvel-fld", "--layout-file-out", "plain.toml", "plain.cpy")
check("harvel-fld writes the types without tests, and says so", status == 0 and "have no tests yet" in err, err)
toml = read("plain.toml").decode()
check("no type has a test", "when" not in toml.replace("# ", ""), toml)
# The user gives each type its test.
for name, code in (("HEADER-REC", '{ at = 1, equals = "H" }'), ("ENTRY-REC", '{ at = 1, one_of = ["C", "D"] }'),
                   ("TRAILER-REC", '{ at = 1, equals = "T" }')):
    toml = toml.replace(f'name = "{name}"\n', f'name = "{name}"\nwhen = {code}\n')
write("plain.toml", toml.encode())
status, err = run("harvel-batch", "-f", "plain.toml", "plain.dat")
check("the types with the tests given run", status == 0, err)
check("and write what the copybook with conditions writes",
      {k.replace("plain.", "bank.", 1): v for k, v in outputs("plain").items()} == expected, outputs("plain"))

# Packed numbers are no bytes of a line.
write("packed.cpy", copybook.replace(b"PIC S9(5)V99.", b"PIC S9(5)V99 COMP-3."))
status, err = run("harvel-batch", "-f", "packed.cpy", "bank.dat")
check("a packed item in record types is refused in words", status == 1 and
      "AMOUNT is packed decimal (COMP-3)" in err and "line 13" in err, err)
finish()
PYTHON
summary
