#!/usr/bin/env bash
# harvel-batch --sqlite: the rows of a copybook's fixture, whose values are
# known, read back with Python's sqlite3 as typed columns (integers, reals,
# texts, NULL for a missing value and for one not of its type, that one
# listed in _rejects with its row, column and bytes); the text columns the
# same as --csv writes them; a new database takes its name only when done;
# --append adds in one transaction or not at all; a target that is no
# database, or a database of other tables, is refused and left as it was;
# an end signal midway removes the database being made.
# Usage: batch_sqlite_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-batch"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "the database checks"
import csv, io, os, sqlite3, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path

def batch(*args):
    done = subprocess.run([f"{build}/FlagQuoted/harvel-batch", *args], capture_output=True, cwd=work)
    return done.returncode, done.stdout, done.stderr.decode()

def query(db, sql):
    with sqlite3.connect(os.path.join(work, db)) as connection:
        return connection.execute(sql).fetchall()

write("accounts.cpy", b"""      * One account a line.
       01  ACCOUNT.
           05  ACCT-ID      PIC 9(4).
           05  HOLDER       PIC X(8).
           05  BALANCE      PIC S9(5)V99.
           05  RATE         PIC SV999 SIGN LEADING SEPARATE.
           05  FILLER       PIC X.
           05  MONTHS OCCURS 3 TIMES.
               10  QTY      PIC 9(2).
""")
# BALANCE carries its sign over its last digit: { is +0, J is -1.
write("jan.dat", b"0001ALICE   001234{+750 010203\r\n"
                 b"0002BOB     000010J-005 99  07\r\n"
                 b"0003CAROL   12345XX+12A 000000\r\n")
write("feb.dat", b"0004DAVE    000000{+000 111111\r\n")

status, _, err = batch("-f", "accounts.cpy", "--sqlite", "books.db", "jan.dat")
check("a load that finishes is status 0", status == 0, err)
check("the file's line counts the values not of their type and the missing ones",
      "jan.dat: 3 records, 3 rows, finished -> books.db table accounts; 2 values not of their type, NULL and in "
      "_rejects (BALANCE 1, RATE 1); 1 value missing" in err, err)
columns = query("books.db", "SELECT name, type FROM pragma_table_info('accounts')")
check("the columns are typed by the copybook",
      columns == [("_file", "TEXT"), ("_row", "INTEGER"), ("ACCT-ID", "INTEGER"), ("HOLDER", "TEXT"),
                  ("BALANCE", "REAL"), ("RATE", "REAL"), ("QTY_1", "INTEGER"), ("QTY_2", "INTEGER"),
                  ("QTY_3", "INTEGER")], columns)
rows = query("books.db", "SELECT * FROM accounts ORDER BY _row")
check("the values are those the pictures give",
      rows == [("jan.dat", 1, 1, "ALICE   ", 123.4, 0.75, 1, 2, 3),
               ("jan.dat", 2, 2, "BOB     ", -1.01, -0.005, 99, None, 7),
               ("jan.dat", 3, 3, "CAROL   ", None, None, 0, 0, 0)], rows)
typed = query("books.db", "SELECT typeof(\"ACCT-ID\"), typeof(BALANCE), typeof(HOLDER) FROM accounts WHERE _row = 1")
check("each value is stored as its type", typed == [("integer", "real", "text")], typed)
rejects = query("books.db", "SELECT \"table\", file, row, \"column\", text, problem FROM _rejects ORDER BY row, \"column\"")
check("each value not of its type is a reject with its row, column and bytes",
      [r[:5] for r in rejects] == [("accounts", "jan.dat", 3, "BALANCE", b"12345XX"), ("accounts", "jan.dat", 3, "RATE", b"+12A")]
      and all(r[5] for r in rejects), rejects)

# The text columns hold what --csv writes.
status, _, err = batch("-f", "accounts.cpy", "--csv", "jan.dat")
with open(os.path.join(work, "jan.csv"), newline="") as f:
    written = list(csv.DictReader(f))
check("--csv runs", status == 0, err)
check("the text column is the CSV's", [r["HOLDER"] for r in written] == [r[3] for r in rows])
check("the integers are the CSV's digits",
      [int(r["ACCT-ID"]) for r in written] == [r[2] for r in rows] and
      [int(r["QTY_1"]) for r in written] == [r[6] for r in rows])

# --trim takes the blanks off the texts.
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "trimmed.db", "--trim", "jan.dat")
check("--trim with --sqlite", status == 0 and query("trimmed.db", "SELECT HOLDER FROM accounts") ==
      [("ALICE",), ("BOB",), ("CAROL",)], err)

# Loading again replaces an earlier load's database whole.
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "books.db", "feb.dat")
check("a database of this load is replaced", status == 0 and
      query("books.db", "SELECT _file, \"ACCT-ID\" FROM accounts") == [("feb.dat", 4)] and
      query("books.db", "SELECT count(*) FROM _rejects") == [(0,)], err)

# --append adds to it in one transaction.
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "books.db", "--append", "jan.dat")
check("--append adds the rows", status == 0 and query("books.db", "SELECT count(*) FROM accounts") == [(4,)] and
      query("books.db", "SELECT count(*) FROM _rejects") == [(2,)], err)
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "books.db", "--append", "feb.dat", "absent.dat")
check("--append with a file that cannot be opened keeps none of the rows", status == 1 and
      query("books.db", "SELECT count(*) FROM accounts") == [(4,)] and "is left as it was" in err, err)

# Without --append a file that fails is left out, the others are loaded.
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "two.db", "absent.dat", "feb.dat")
check("a new database keeps the files that loaded", status == 1 and
      query("two.db", "SELECT _file FROM accounts") == [("feb.dat",)] and "absent.dat: cannot be opened" in err, err)

# Targets that are no database of this load.
write("notes.txt", b"my notes\n")
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "notes.txt", "jan.dat")
check("a file that is no database is refused and kept", status == 1 and "is not an SQLite database" in err and
      open(os.path.join(work, "notes.txt"), "rb").read() == b"my notes\n", err)
with sqlite3.connect(os.path.join(work, "own.db")) as connection:
    connection.execute("CREATE TABLE mine (x)")
    connection.execute("INSERT INTO mine VALUES (1)")
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "own.db", "jan.dat")
check("a database with tables of its own is not replaced", status == 1 and "holds the table mine" in err and
      query("own.db", "SELECT x FROM mine") == [(1,)], err)
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "own.db", "--append", "jan.dat")
check("--append adds a table beside them", status == 0 and query("own.db", "SELECT x FROM mine") == [(1,)] and
      query("own.db", "SELECT count(*) FROM accounts") == [(3,)], err)
with sqlite3.connect(os.path.join(work, "other.db")) as connection:
    connection.execute("CREATE TABLE accounts (a, b)")
status, _, err = batch("-f", "accounts.cpy", "--sqlite", "other.db", "--append", "jan.dat")
check("a table of other columns is not appended to", status == 2 and "has other columns" in err and
      query("other.db", "SELECT count(*) FROM accounts") == [(0,)], err)

# A layout table's types: a date as the database's own YYYY-MM-DD text.
write("when.csv", b"name,start,length,type\nDAY,1,8,date\nN,9,3,integer\n")
write("when.dat", b"20240229 12\r\n20230229  x\r\n")
status, _, err = batch("-f", "when.csv", "--sqlite", "when.db", "when.dat")
check("a table's date and integer columns", status == 0 and
      query("when.db", "SELECT DAY, typeof(DAY), N FROM \"when\" ORDER BY _row") == [("2024-02-29", "text", 12), (None, "null", None)] and
      query("when.db", "SELECT \"column\" FROM _rejects ORDER BY \"column\"") == [("DAY",), ("N",)], err)

# Packed numbers cannot come through lines of text.
write("packed.cpy", b"01 R.\n 05 AMOUNT PIC S9(5) COMP-3.\n")
status, _, err = batch("-f", "packed.cpy", "--sqlite", "packed.db", "jan.dat")
check("a packed field in line data is refused in words", status == 1 and "AMOUNT is packed decimal" in err and
      not os.path.exists(os.path.join(work, "packed.db")), err)

# (Record types fill a table a type: record_types_typed_test.sh.) A type
# that would take the rejects' table's name is refused, and no database made.
write("kinds.toml", b'[[type]]\nname = "head"\nwhen = { at = 1, equals = "H" }\nfields = [{ name = "A", start = 2, length = 3 }]\n'
                    b'[[type]]\nname = "_rejects"\nfields = [{ name = "B", start = 1, length = 4 }]\n')
status, _, err = batch("-f", "kinds.toml", "--sqlite", "kinds.db", "jan.dat")
check("a record type named _rejects is refused for a database, and none is made", status == 2 and
      "would take the name of a table of the load's own" in err and not os.path.exists(os.path.join(work, "kinds.db")), err)

status, _, err = batch("-f", "accounts.cpy", "--sqlite", "x.db", "--csv", "jan.dat")
check("--sqlite and --csv exclude each other", status == 2 and "give one of them" in err, err)
left = [name for name in os.listdir(work) if ".tmp-" in name]
check("no temporary database is left behind", left == [], left)
finish()
PYTHON

# An end signal while a new database is made (its data a FIFO that stays
# open, so the load is surely midway): the temporary goes, the target is
# left as it was, and the signal is told.
writer=
at_exit '[ -z "$writer" ] || kill "$writer" 2>/dev/null'
for signal in TERM HUP; do
  rm -f "$work/feed.dat"
  mkfifo "$work/feed.dat"
  { cat "$work/jan.dat"; exec sleep 30; } >"$work/feed.dat" &
  writer=$!
  (cd "$work" && exec "$build/FlagQuoted/harvel-batch" -f accounts.cpy --sqlite signalled.db feed.dat) 2>"$work/err" &
  run=$!
  for _ in $(seq 1 100); do compgen -G "$work/.signalled.db.tmp-*" >/dev/null && break; sleep 0.05; done
  compgen -G "$work/.signalled.db.tmp-*" >/dev/null || fail "SIG$signal: no temporary database was made"
  sleep 0.2
  kill -"$signal" "$run"
  wait "$run"
  status=$?
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  writer=
  expect_eq "SIG$signal: status" $((128 + $(kill -l $signal))) "$status"
  expect_match "SIG$signal: told" \
    "^harvel-batch: ended by signal $(kill -l $signal): the database being made was removed, signalled.db left as it was$" \
    "$(tail -1 "$work/err")"
  compgen -G "$work/.signalled.db.tmp-*" >/dev/null && fail "SIG$signal: the temporary database was left behind"
  [ -e "$work/signalled.db" ] && fail "SIG$signal: a database took the target's name"
done
summary
