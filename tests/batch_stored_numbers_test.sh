#!/usr/bin/env bash
# Packed and binary fields of a copybook in records of a fixed length:
# an EBCDIC file made here with zoned, packed and binary fields whose values
# are known, converted by harvel-batch --record-length --encoding cp037
# --typed into CSV and JSON Lines (read back with Python's csv and json)
# with exactly those values, line-end bytes inside the numbers kept as
# data; bytes that are no packed number rejected by row and column; the
# same fields refused in words in line data, without --typed and without
# a code page; --trim leaves a binary number's blank bytes alone; the
# copybook as a layout file of harvel-fld converting the same.
# Usage: batch_stored_numbers_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch" "$build/AutoQuoted/harvel-batch" "$build/FlagQuoted/harvel-fld"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the stored number checks"
import csv, io, json, os, sqlite3, subprocess, sys
from decimal import Decimal

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish, folder_files, program_in

write, read = folder_files(work)
batch = program_in(build, "harvel-batch", work)

write("acct.cpy", b"""       01  ACCOUNT-REC.
           05  ACCT-ID       PIC 9(6).
           05  HOLDER        PIC X(10).
           05  BALANCE       PIC S9(7)V99 COMP-3.
           05  CHANGE-AMT    PIC S9(5)V99.
           05  TXN-COUNT     PIC S9(4) COMP.
           05  LIMIT-AMT     PIC 9(9) BINARY.
           05  BIG           PIC S9(18) COMP.
           05  RATE          PIC SV999 COMP-3.
""")

def unscaled(value, scale):
    return int((abs(Decimal(value)) * 10 ** scale).to_integral_value())

def packed(value, digits, scale):
    n = unscaled(value, scale)
    text = str(n).rjust(digits, "0")
    if len(text) % 2 == 0:
        text = "0" + text
    nibbles = [int(d) for d in text] + [0xD if value < 0 else 0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))

def zoned(value, digits, scale):
    text = str(unscaled(value, scale)).rjust(digits, "0")
    body = bytes(0xF0 + int(d) for d in text[:-1])
    return body + bytes([(0xD0 if value < 0 else 0xC0) + int(text[-1])])

def binary(value, size, signed=True):
    return value.to_bytes(size, "big", signed=signed)

# Line ends (CR 0x0D, LF 0x0A, EBCDIC NL 0x15 and LF 0x25) and an ASCII
# blank (0x20) inside the numbers are data.
rows = [
    (1, "MÜLLER", Decimal("1234567.89"), Decimal("-123.45"), 13, 0x0A0D0A0D, 32, Decimal("0.750")),
    (42, "O'NEIL, J", Decimal("-0.05"), Decimal("99999.99"), -1, 999999999, -999999999999999999, Decimal("-0.001")),
    (999999, "", Decimal("0"), Decimal("0"), 0x0D25, 0x15, 999999999999999999, Decimal("0")),
]
records = []
for acct, holder, balance, change, count, limit, big, rate in rows:
    records.append(zoned(acct, 6, 0)[:-1] + bytes([0xF0 + acct % 10]) + holder.ljust(10).encode("cp037") +
                   packed(balance, 9, 2) + zoned(change, 7, 2) + binary(count, 2) + binary(limit, 4, signed=False) +
                   binary(big, 8) + packed(rate, 3, 3))
check("every record is 44 bytes", all(len(r) == 44 for r in records), [len(r) for r in records])
write("acct.ebc", b"".join(records))
names = ["ACCT-ID", "HOLDER", "BALANCE", "CHANGE-AMT", "TXN-COUNT", "LIMIT-AMT", "BIG", "RATE"]
known = [[str(a), h.ljust(10), f"{b:.2f}", f"{c:.2f}", str(n), str(l), str(g), f"{r:.3f}"]
         for a, h, b, c, n, l, g, r in rows]

for edition in ("FlagQuoted", "AutoQuoted"):
    status, err = batch("-f", "acct.cpy", "--record-length", "44", "--encoding", "cp037", "--csv", "--typed",
                        "acct.ebc", edition=edition)
    check(f"{edition}: the EBCDIC records convert", status == 0, err)
    got = list(csv.reader(io.StringIO(read("acct.csv").decode("utf-8"), newline="")))
    check(f"{edition}: every zoned, packed and binary value exactly", got == [names] + known, got)
    check(f"{edition}: no value rejected", not os.path.exists(os.path.join(work, "acct.rejects")), err)

status, err = batch("-f", "acct.cpy", "--record-length", "44", "--encoding", "cp037", "--jsonl", "--typed", "acct.ebc")
objects = [json.loads(line, parse_float=Decimal) for line in read("acct.jsonl").decode().splitlines()]
check("JSON Lines gives the numbers as numbers", status == 0 and
      [[o[n] for n in names] for o in objects] ==
      [[a, h.ljust(10), b, c, n, l, g, r] for a, h, b, c, n, l, g, r in rows], (err, objects))

# The same values in SQLite, typed columns.
for trim in ([], ["--trim"]):
    db = os.path.join(work, "acct.db")
    if os.path.exists(db):
        os.remove(db)
    status, err = batch("-f", "acct.cpy", "--record-length", "44", "--encoding", "cp037", *trim, "--sqlite", "acct.db",
                        "acct.ebc")
    loaded = []
    if status == 0:
        with sqlite3.connect(db) as con:
            loaded = con.execute('SELECT "ACCT-ID", "HOLDER", "BALANCE", "CHANGE-AMT", "TXN-COUNT", "LIMIT-AMT", "BIG", '
                                 '"RATE", typeof("BALANCE"), typeof("BIG") FROM "acct" ORDER BY _row').fetchall()
        con.close()
    holder = (lambda h: h.strip()) if trim else (lambda h: h.ljust(10))
    check(f"--sqlite {' '.join(trim)}: the numbers in typed columns", status == 0 and loaded ==
          [(a, holder(h), float(b), float(c), n, l, g, float(r), "real", "integer") for a, h, b, c, n, l, g, r in rows],
          (err, loaded))

# --trim: a text field's blanks go, a binary number's 0x20 byte stays (BIG is 32).
status, err = batch("-f", "acct.cpy", "--record-length", "44", "--encoding", "cp037", "--csv", "--typed", "--trim",
                    "acct.ebc")
got = list(csv.reader(io.StringIO(read("acct.csv").decode("utf-8"), newline="")))
check("--trim leaves the bytes of a binary number", status == 0 and got[1][1] == "MÜLLER" and got[1][6] == "32", got)

# Bytes that are no packed number: written empty, rejected by row and column.
bad = bytearray(records[1])
bad[16] = 0xFA  # a digit half byte of BALANCE above 9
write("bad.ebc", records[0] + bytes(bad))
status, err = batch("-f", "acct.cpy", "--record-length", "44", "--encoding", "cp037", "--csv", "--typed", "bad.ebc")
got = list(csv.reader(io.StringIO(read("bad.csv").decode("utf-8"), newline="")))
rejects = read("bad.rejects").decode() if os.path.exists(os.path.join(work, "bad.rejects")) else ""
check("a packed field that is no number is empty and rejected", status == 0 and got[2][2] == "" and
      "row 2, column BALANCE" in rejects and "packed digit" in rejects and
      "1 value not of its type (BALANCE 1)" in err, (got, rejects, err))

# The copybook written as a layout file by harvel-fld (alone: no definition
# file cuts such bytes from lines) keeps every field's type: the records
# convert to the same values through it.
fld = program_in(build, "harvel-fld", work)
status, err = fld("acct.cpy")
check("harvel-fld makes no definition file of packed fields, saying what does", status == 1 and
      "line 4: BALANCE is packed decimal (COMP-3)" in err and "--layout-file-out FILE alone" in err, err)
status, err = fld("--layout-file-out", "acct.toml", "acct.cpy")
check("harvel-fld writes the layout file alone", status == 0 and "so only acct.toml is written" in err, err)
toml = read("acct.toml").decode() if status == 0 else ""
check("the layout file holds the typed keys, no picture",
      'storage = "packed"' in toml and 'storage = "unsigned binary"' in toml and "PIC" not in toml, toml)
for form in ("--csv", "--jsonl"):
    status, err = batch("-f", "acct.cpy", "--record-length", "44", "--encoding", "cp037", form, "--typed", "acct.ebc")
    ext = form[2:]
    by_copybook = read(f"acct.{ext}")
    status, err = batch("-f", "acct.toml", "--record-length", "44", "--encoding", "cp037", form, "--typed", "acct.ebc")
    check(f"{form}: the layout file converts what the copybook converts", status == 0 and read(f"acct.{ext}") == by_copybook,
          (err, read(f"acct.{ext}"), by_copybook))

# Refused in words, nothing written.
for args, words in (
        (["--csv", "--typed", "acct.ebc"], "AMOUNT"),
        (["--record-length", "44", "--encoding", "cp037", "--csv", "acct.ebc"], "add --csv --typed, --jsonl --typed or --sqlite"),
        (["--record-length", "44", "--encoding", "cp037", "acct.ebc"], "add --csv --typed, --jsonl --typed or --sqlite"),
        (["--record-length", "44", "--csv", "--typed", "acct.ebc"], "--encoding (cp037 for EBCDIC, ascii for ASCII)"),
        (["--record-length", "44", "--encoding", "utf-8", "--csv", "--typed", "acct.ebc"], "whose bytes are no characters")):
    os.remove(os.path.join(work, "acct.csv")) if os.path.exists(os.path.join(work, "acct.csv")) else None
    status, err = batch("-f", "acct.cpy", *args)
    if words == "AMOUNT":
        check("line data refuses the packed field", status == 1 and
              "line 4: BALANCE is packed decimal (COMP-3), whose bytes are kept whole only in records read by their length"
              in err, err)
    else:
        check(f"refused: {' '.join(args)}", status == 2 and "the column BALANCE of acct.cpy is packed decimal (COMP-3)" in err
              and words in err, err)
    check(f"nothing written: {' '.join(args)}", not os.path.exists(os.path.join(work, "acct.csv")), os.listdir(work))

# A database takes records of a fixed length in a code page, lines only in ASCII.
for args in (["--encoding", "cp037"], ["--record-length", "44", "--encoding", "utf-8"]):
    status, err = batch("-f", "acct.cpy", *args, "--sqlite", "no.db", "acct.ebc")
    check(f"--sqlite refuses {' '.join(args)}", status == 2 and "other encodings go with files of text" in err and
          not os.path.exists(os.path.join(work, "no.db")), err)

# ASCII records with binary numbers, read by bytes.
write("flat.cpy", b"01 R.\n 05 ID PIC X(3).\n 05 N PIC S9(9) COMP.\n 05 P PIC 9(3) COMP-3.\n")
write("flat.dat", b"AB " + binary(-2, 4) + bytes([0x12, 0x3F]) + b"C\n\r" + binary(0x0A0D2020, 4) + bytes([0x00, 0x0F]))
status, err = batch("-f", "flat.cpy", "--record-length", "9", "--encoding", "ascii", "--csv", "--typed", "flat.dat")
check("ASCII records keep their binary bytes", status == 0 and
      read("flat.csv") == b"ID,N,P\r\nAB ,-2,123\r\nC  ," + str(0x0A0D2020).encode() + b",0\r\n", (read("flat.csv"), err))
finish()
PYTHON
summary
