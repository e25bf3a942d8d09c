#!/usr/bin/env bash
# harvel-fld --infer from end to end: generated reports of known layouts
# (one line and several a record, rule lines, constant labels, a short last
# record, columns empty in some records, a line longer than 255 bytes) are
# drafted from their data alone and compared with the layout that made them;
# the record's line count is found for 1 to 12 lines; the example job's
# draft cuts the same values as its own definition file; files that look
# like something they are not (a key the same on every line, a mark in a few
# lines, one-line records filled unevenly) are drafted as what they are, and
# the run cuts every byte of their values; lines of record types told apart
# by a leading code make a layout file with a type for each code, whose
# types the run cuts; data that gives nothing to go on,
# or packed data with no column boundary, is refused in words; a large file
# is drafted in about the time of one run over it.
#
# Usage: layout_infer_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build"/FlagQuoted/{harvel,harvel-fld,harvel-batch}

python3 - "$build" "$source" "$work" <<'PYTHON' || fail "harvel-fld --infer's checks"
import csv, io, os, random, subprocess, sys, time

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
fld = f"{build}/FlagQuoted/harvel-fld"
sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def infer(folder, data, *args):
    return subprocess.run([fld, "--infer", data, *args], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True)

def run_job(folder, job, edition="FlagQuoted"):
    done = subprocess.run(["setsid", "-w", f"{build}/{edition}/harvel", ".dat", ".xtr", ".fld", job],
                          cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    check(f"{job}: harvel finishes", done.returncode == 0, repr(done.stdout))
    with open(f"{folder}/{job}.xtr", "rb") as f:
        return f.read()

def read_table(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    one_based = rows and all(int(r["start"]) > 0 for r in rows)
    return [(r["column"], int(r.get("line") or 1), int(r["start"]) - one_based, int(r["length"])) for r in rows]

def lines_per_record(fld_text):
    """As the run derives it: the last line marked by code 4, else the last line used."""
    rows = [list(map(int, l.split(","))) for l in fld_text.strip().split("\r\n")[1:]]
    marked = [r[0] for r in rows if r[4] == 4]
    return max(marked) if marked else max(r[0] for r in rows)

# --- Generated reports ----------------------------------------------------------
# A template is a list of lines, each a list of items:
#   ("label", start, text)            the same text in every record
#   ("field", start, width, kind)     text: words left-aligned; num: digits
#                                     right-aligned; code: full width;
#                                     sparse: empty in about half the records
#   ("rule", char, length)            the whole line
# Every field is filled to its full width in at least one record, so its
# columns are there to be found.
WORDS = ["ELM", "OAK", "NORTH", "A", "SMITH", "JONES", "LEE", "MARY", "ST", "AVE", "RD", "12", "7B"]

def value(rng, width, kind, full):
    if kind == "code" or full:
        return "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZ0123456789") for _ in range(width))
    if kind == "num":
        digits = str(rng.randrange(1, 10 ** rng.randint(1, width)))[:width]
        return digits.rjust(width)
    if kind == "sparse" and rng.random() < 0.5:
        return ""
    words, text = [], ""
    while True:
        w = rng.choice(WORDS)
        if len(text) + len(w) + (1 if text else 0) > width:
            break
        text = f"{text} {w}" if text else w
    return text or rng.choice("XYZ")

def render(template, count, seed, pad=None):
    rng = random.Random(seed)
    fields = [(j, i) for j, line in enumerate(template) for i, item in enumerate(line) if item[0] == "field"]
    full_at = {f: rng.randrange(count) for f in fields}
    records = []
    for n in range(count):
        rec = []
        for j, line in enumerate(template):
            buf = [" "] * 1000
            for i, item in enumerate(line):
                if item[0] == "label":
                    buf[item[1]:item[1] + len(item[2])] = item[2]
                elif item[0] == "rule":
                    buf[:item[2]] = item[1] * item[2]
                else:
                    _, start, width, kind = item
                    text = value(rng, width, kind, full_at[(j, i)] == n)
                    buf[start:start + len(text)] = text
            text = "".join(buf).rstrip()
            rec.append(text.ljust(pad[j]) if pad else text)
        records.append(rec)
    return records

def expected_fields(template):
    return sorted((j + 1, item[1], item[2]) for j, line in enumerate(template) for item in line
                  if item[0] == "field")

def write(path, lines, end=b"\r\n"):
    with open(path, "wb") as f:
        f.write(b"".join(l.encode() + end for l in lines))

def draft_case(name, template, count=30, short_last=False, pad=None, args=(), label_names=(), reads=None,
               expect=None):
    folder = f"{work}/{name}"
    os.makedirs(folder)
    records = render(template, count, name, pad)
    lines = [l for rec in records for l in rec]
    if short_last:
        lines = lines[:-1]
    write(f"{folder}/{name}.dat", lines)
    done = infer(folder, f"{name}.dat", *args, "-o", f"{name}.fld", "--layout-out", "layout.csv",
                 "--output-ext", ".xtr")
    check(f"{name}: exit 0", done.returncode == 0, done.stderr.decode(errors="replace"))
    if done.returncode != 0:
        return None
    table = read_table(f"{folder}/layout.csv")
    found = sorted((line, start, length) for _, line, start, length in table)
    expect = expect or expected_fields(template)
    check(f"{name}: every column with its line, start and length", found == expect,
          f"\n  want {expect}\n  got  {found}")
    with open(f"{folder}/{name}.fld", newline="") as f:
        # A line of 255 bytes or more is read as several.
        reads = reads or len(template)
        check(f"{name}: {reads} lines read a record", lines_per_record(f.read()) == reads)
    # The drafted table, given back as a published layout, makes the same
    # definition file.
    again = subprocess.run([fld, "--data", f"{name}.dat", "--lines", str(len(template)), "--output-ext", ".xtr",
                            "layout.csv"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    with open(f"{folder}/{name}.fld", "rb") as f:
        check(f"{name}: the table reads back as the same definition file", again.stdout == f.read(),
              again.stderr.decode(errors="replace"))
    names = {(line, start): col for col, line, start, _ in table}
    for line, start, label in label_names:
        check(f"{name}: the field after {label} is named for it", names.get((line, start)) == label,
              repr(names))
    return folder, records, table

# One line a record, fields only, trimmed lines of many lengths.
draft_case("oneline", [[("field", 0, 6, "code"), ("field", 8, 20, "text"), ("field", 30, 8, "num"),
                        ("field", 40, 3, "sparse")]], count=60)
# Four lines with labels, a rule line and a short last record.
staffish = [
    [("label", 0, "EMP"), ("field", 4, 5, "code"), ("field", 11, 24, "text"), ("label", 36, "DEPT"),
     ("field", 41, 3, "code")],
    [("label", 4, "ADDR"), ("field", 9, 28, "text"), ("field", 40, 2, "sparse")],
    [("label", 4, "PHONE"), ("field", 10, 12, "code"), ("label", 24, "SALARY"), ("field", 31, 10, "num")],
    [("rule", "-", 64)],
]
draft_case("labels", staffish, short_last=True,
           label_names=[(1, 4, "EMP"), (1, 41, "DEPT"), (2, 9, "ADDR"), (3, 10, "PHONE"), (3, 31, "SALARY")])
# A first column at the line's second byte takes in the blank first byte, or
# its table would read back as counting from 1.
draft_case("second", [[("field", 1, 5, "code"), ("field", 8, 4, "num")]], expect=[(1, 0, 6), (1, 8, 4)])
# A label that a long value runs into, with no blank between them.
draft_case("crowded", [[("label", 0, "NAME"), ("field", 5, 25, "text"), ("label", 30, "DEPT"),
                        ("field", 35, 3, "code")]], label_names=[(1, 5, "NAME"), (1, 35, "DEPT")])
# Three lines, the middle one a heading that is the same in every record.
draft_case("heading", [[("field", 0, 10, "text"), ("field", 12, 4, "num")],
                       [("label", 2, "TOTALS FOR THE WEEK")],
                       [("field", 5, 7, "num"), ("field", 14, 9, "sparse")]])
# A line of 300 bytes, padded, with a field crossing byte 255: the draft's
# job must cut what a slicing by the generating layout cuts.
long_template = [[("field", 0, 8, "code"), ("field", 100, 30, "text"), ("field", 250, 10, "code"),
                  ("field", 280, 20, "text")], [("label", 0, "END"), ("field", 4, 6, "num")]]
result = draft_case("long", long_template, pad=[300, 10], reads=3)
if result is not None:
    folder, records, table = result
    got = run_job(folder, "long").decode().split("\r\n")[:-1]
    want = [",".join(rec[line - 1][start:start + length] for _, line, start, length in table) for rec in records]
    check("long: the run cuts the drafted columns, the crossing one whole", got == want,
          f"\n  want {want[:1]}\n  got  {got[:1]}")

# --- The record's line count, 1 to 12 lines -------------------------------------
for period in range(1, 13):
    rng = random.Random(period)
    template = []
    for j in range(period):
        if j == period - 1 and period > 2:
            template.append([("rule", "=", 40)])
            continue
        line, at = [], rng.randrange(0, 4) * 2
        if rng.random() < 0.6:
            label = rng.choice(["NAME", "ID", "TEL", "CITY", "NOTE", "REF"]) + str(j)
            line.append(("label", at, label))
            at += len(label) + 1
        for _ in range(rng.randint(1, 3)):
            width = rng.randint(3, 12)
            line.append(("field", at, width, rng.choice(["text", "num", "code"])))
            at += width + rng.randint(2, 6)
        template.append(line)
    folder = f"{work}/period{period}"
    os.makedirs(folder)
    lines = [l for rec in render(template, 25, f"p{period}") for l in rec]
    write(f"{folder}/p.dat", lines)
    done = infer(folder, "p.dat", "-o", "p.fld")
    ok = done.returncode == 0
    if ok:
        with open(f"{folder}/p.fld", newline="") as f:
            ok = lines_per_record(f.read()) == period
    check(f"period {period}: found", ok, done.stderr.decode(errors="replace")[:400])
    said = f"The record has {period} lines: the lines' shapes repeat every {period} lines" if period > 1 else \
        "The record has 1 line: each line is shaped like the one before it"
    check(f"period {period}: said, with how sure", said.encode() in done.stdout, done.stdout[:300])

# --- The example job -------------------------------------------------------------
# The draft finds four lines a record and every column of the example's own
# definition file; each cuts the same values, but for blanks at their edges.
folder = f"{work}/staff"
os.makedirs(folder)
with open(f"{source}/examples/staff.dat", "rb") as f:
    data = f.read()
with open(f"{folder}/staff.dat", "wb") as f:
    f.write(data)
done = infer(folder, "staff.dat", "-o", "staff.fld", "--layout-out", "staff.csv", "--output-ext", ".xtr")
report = done.stdout.decode(errors="replace")
check("staff: exit 0", done.returncode == 0, done.stderr.decode(errors="replace"))
check("staff: four lines a record, and how sure", "The record has 4 lines: the lines' shapes repeat every 4" in report,
      report)
check("staff: the rule line has no field", "Line 4: 64 bytes at most, the same in every record (no field)" in report,
      report)
own = [(1, 4, 5), (1, 11, 24), (1, 41, 3), (1, 51, 10), (2, 9, 28), (2, 37, 16), (2, 53, 2), (3, 10, 12),
       (3, 30, 11), (3, 49, 1)]
drafted = read_table(f"{folder}/staff.csv") if done.returncode == 0 else []
pairs = []
for line, start, length in own:
    match = [i for i, (_, l, s, n) in enumerate(drafted) if l == line and s < start + length and start < s + n]
    check(f"staff: a drafted column where the example has line {line} byte {start + 1}", len(match) == 1,
          repr(drafted))
    pairs.append(match[0] if len(match) == 1 else None)
if done.returncode == 0:
    got = run_job(folder, "staff").decode().split("\r\n")[:-1]
    with open(f"{source}/examples/expected/staff.FlagQuoted.xtr", "rb") as f:
        theirs = list(csv.reader(io.StringIO(f.read().decode(), newline="")))
    check("staff: one output line per record", len(got) == len(theirs) == 7, repr(got))
    # The columns that hold commas are quoted, so the output reads as CSV.
    check("staff: the columns holding commas are quoted", b"holds \",\" in the data: l1c2, ADDR, SALARY" in done.stderr,
          done.stderr)
    # Then the checker's summary of the job, whose preview is what the run wrote.
    check("staff: the check's preview shows the run's first output line",
          "Preview (FlagQuoted edition, 3 of 7 records)" in report and f"  output  |{got[0]}\n" in report, report)
    # Without -o the definition file alone goes to standard output, the rest
    # to standard error.
    # It is checked from memory under the name the launcher looks for, and
    # nothing is written anywhere for it (so nothing is left behind when the
    # program is ended midway).
    tmp = f"{work}/tmp"
    os.makedirs(tmp)
    before = sorted(os.listdir(folder))
    alone = subprocess.run([fld, "--infer", "staff.dat", "--output-ext", ".xtr"], cwd=folder,
                           stdin=subprocess.DEVNULL, capture_output=True, env={**os.environ, "TMPDIR": tmp})
    check("staff: the definition checked is named for the job, and nothing is written for it",
          b"\"staff.fld\" with \"staff.dat\", checked for" in alone.stderr and os.listdir(tmp) == []
          and sorted(os.listdir(folder)) == before, (alone.stderr[-400:], os.listdir(tmp)))
    with open(f"{folder}/staff.fld", "rb") as f:
        check("staff: standard output holds only the definition file", alone.stdout == f.read(), alone.stdout)
    check("staff: the summary goes to standard error", b"Preview (FlagQuoted edition" in alone.stderr, alone.stderr)
    mine = list(csv.reader(io.StringIO("\r\n".join(got) + "\r\n", newline="")))
    for n, (values, their) in enumerate(zip(mine, theirs), 1):
        same = len(values) == len(drafted) and all(
            pairs[c] is not None and values[pairs[c]].strip() == their[c].strip() for c in range(len(own)))
        check(f"staff record {n}: the same values as the example's own", same, f"\n  {values}\n  {their}")

# --- Files that look like something they are not -----------------------------------
# Each is drafted, its definition file is run, and the run must cut every
# byte that is not blank in the data into one of the drafted columns, each
# value as a plain slicing of its line by the drafted table.
def covered(name, lines, want_lines=1, want=()):
    folder = f"{work}/{name}"
    os.makedirs(folder)
    write(f"{folder}/{name}.dat", lines)
    done = infer(folder, f"{name}.dat", "-o", f"{name}.fld", "--layout-out", "layout.csv", "--output-ext", ".xtr",
                 "--separator", "/")
    if not check(f"{name}: exit 0", done.returncode == 0, done.stderr.decode(errors="replace")):
        return
    with open(f"{folder}/{name}.fld", newline="") as f:
        found = lines_per_record(f.read())
    check(f"{name}: {want_lines} line a record", found == want_lines, f"got {found}")
    table = read_table(f"{folder}/layout.csv")
    for column in want:
        check(f"{name}: a column at line {column[0]} byte {column[1] + 1} for {column[2]} bytes",
              column in [(l, s, n) for _, l, s, n in table], repr(table))
    records = [lines[i:i + found] for i in range(0, len(lines) - found + 1, found)]
    got = run_job(folder, name).decode().split("\r\n")[:-1]
    sliced = ["/".join(rec[l - 1][s:s + n] for _, l, s, n in table) for rec in records]
    check(f"{name}: the run cuts what a slicing by the drafted table cuts", got == sliced,
          f"\n  want {sliced[:2]}\n  got  {got[:2]}")
    lost = [(i + 1, p) for i, l in enumerate(lines) for p, c in enumerate(l) if c != " " and not any(
        line == 1 + i % found and s <= p < s + n for _, line, s, n in table)]
    check(f"{name}: no byte of a value is left out of the columns", not lost, f"line, byte: {lost[:5]}")

# A station's records: its key is the same on every line, and is a field.
rng = random.Random("station")
covered("station", ["USW00094728 2020%02d%02d %5d %4d" % (1 + i // 28, 1 + i % 28, rng.randrange(-200, 400),
                                                         rng.randrange(0, 999)) for i in range(60)],
        want=[(1, 0, 11)])
# A mark in 3 lines of 197 (a flag) is a field, not a constant.
rng = random.Random("flag")
covered("flagged", [("%-8s %6d %s" % (rng.choice(["SMITH", "JONES", "LEE", "BROWN"]), rng.randrange(10 ** 6),
                                      "**" if i in (10, 50, 120) else "")).rstrip() for i in range(197)],
        want=[(1, 16, 2)])
# Records of one line with empty trailing fields and columns blank on some
# lines repeat at some period by chance (with 30 lines, 9 lines a record; with
# 40, 8): they stay one line a record.
def unevenly_filled(seed, count):
    rng = random.Random(seed)
    fields = [(0, 6, "id"), (8, 12, "t"), (22, 8, "n"), (32, 5, "t"), (40, 14, "t"), (56, 6, "n"), (64, 10, "t")]
    lines = []
    for _ in range(count):
        buf = [" "] * 80
        for k, (start, width, kind) in enumerate(fields[:rng.randint(2, len(fields))]):
            if k > 0 and rng.random() < 0.3:
                continue
            if kind == "id":
                v = "%06d" % rng.randrange(10 ** 6)
            elif kind == "n":
                v = str(rng.randrange(10 ** rng.randint(1, width))).rjust(width)
            else:
                v = "".join(rng.choice("ABCDEFGH ") for _ in range(rng.randint(1, width))).strip() or "Q"
            buf[start:start + len(v)] = v
        lines.append("".join(buf).rstrip())
    return lines
covered("uneven30", unevenly_filled(8, 30))
covered("uneven40", unevenly_filled(30, 40))

# --- Record types told apart by a leading code --------------------------------------
# A bank-style file: a file header "1", batches of a header "5", entries "6"
# and a control "8", and a file control "9", in no fixed order of lines. The
# draft is a layout file with a type for each code, each type's fields
# past its code; harvel-batch, running it, cuts for each type what a
# slicing of its lines by its fields cuts, and no byte of a value is left
# out.
import tomllib
def bank_file(seed, batches):
    rng = random.Random(seed)
    fit = lambda text, width: text[:width].ljust(width)
    names = ["JOHN SMITH", "MARY JONES", "LEE WONG", "ANA DIAZ", "BOB BROWN", "SAM TAYLOR"]
    lines = ["101 091000019 1234567892012181200A094101" + fit("FIRST BANK", 23) + fit("ACME PAYROLL", 31)]
    for b in range(batches):
        lines.append("5200" + fit(["ACME CORP", "BETA MILLS", "DELTA FOODS INC", "GAMMA"][b % 4], 36) + "1234567890PPD" + fit("PAYROLL", 10) + "201218201219   1" +
                     "09100001%07d" % (b + 1))
        for _ in range(rng.randint(3, 7)):
            lines.append("6" + rng.choice(["22", "27"]) + "%09d" % rng.randrange(10 ** 9) +
                         fit(str(rng.randrange(10 ** rng.randint(4, 12))), 17) + "%010d" % rng.randrange(10 ** 7) +
                         fit("EMP%d" % rng.randrange(1000), 15) + fit(rng.choice(names), 22) + "  0" +
                         "09100001%07d" % rng.randrange(10 ** 7))
        lines.append("8200000005%010d%012d%012d1234567890" % (rng.randrange(10 ** 10), 0, rng.randrange(10 ** 9)) +
                     " " * 25 + "09100001%07d" % (b + 1))
    lines.append("9000003000002%08d%010d%012d%012d" % (20, 12345, 0, 99999) + " " * 39)
    return lines

folder = f"{work}/bank"
os.makedirs(folder)
lines = bank_file("bank", 4)
write(f"{folder}/bank.dat", lines)
done = infer(folder, "bank.dat")
err = done.stderr.decode(errors="replace")
check("bank: without a layout file to write, status 1 and says why",
      done.returncode == 1 and "record types told apart by their first 1 byte (\"1\", \"5\", \"6\", \"8\", \"9\")" in err
      and "--layout-file-out FILE" in err and "--lines N" in err, err)
check("bank: without a layout file to write, nothing on standard output and no file", done.stdout == b""
      and os.listdir(folder) == ["bank.dat"], (done.stdout[:200], os.listdir(folder)))
done = infer(folder, "bank.dat", "-o", "bank.fld", "--layout-file-out", "bank.toml")
check("bank: a definition file asked for beside the layout file is refused, nothing written",
      done.returncode == 1 and "give --layout-file-out FILE alone" in done.stderr.decode(errors="replace")
      and os.listdir(folder) == ["bank.dat"], done.stderr)
done = infer(folder, "bank.dat", "--layout-file-out", "bank.toml")
report = done.stderr.decode(errors="replace")
check("bank: exit 0", done.returncode == 0, report)
check("bank: says the types and why no record of fixed lines", "The lines are of 5 record types, told apart by the "
      "code in byte 1" in report and "no record of a fixed number of lines fits them" in report
      and "harvel-batch -f bank.toml bank.dat writes a CSV file for each type" in report, report)
if done.returncode == 0:
    with open(f"{folder}/bank.toml", "rb") as f:
        layout = tomllib.load(f)
    types = {t["when"]["equals"]: t for t in layout["type"]}
    check("bank: a type for each code, tested at byte 1", sorted(types) == ["1", "5", "6", "8", "9"]
          and all(t["when"]["at"] == 1 and t["name"] == "type_" + code for code, t in types.items()), repr(layout))
    for code, t in types.items():
        mine = [l for l in lines if l[0] == code]
        fields = [(f["name"], f["start"] - 1, f["length"]) for f in t["fields"]]
        lost = [(n, p) for n, l in enumerate(mine) for p, c in enumerate(l)
                if p > 0 and c != " " and not any(s <= p < s + w for _, s, w in fields)]
        check(f"bank type {code}: no byte of a value is left out of its fields", not lost, f"{lost[:5]} of {fields}")
        check(f"bank type {code}: its fields leave its code to the test", all(s >= 1 for _, s, _ in fields), fields)
    # The layout file as harvel-batch runs it: a CSV file a type, each row
    # the slicing of one line of its code by its fields, nothing rejected.
    os.makedirs(f"{folder}/out")
    ran = subprocess.run([f"{build}/FlagQuoted/harvel-batch", "-f", "bank.toml", "-o", "out", "bank.dat"],
                         cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    check("bank: harvel-batch runs the layout file", ran.returncode == 0, ran.stderr)
    for code, t in types.items():
        fields = [(f["name"], f["start"] - 1, f["length"]) for f in t["fields"]]
        want = [[n for n, _, _ in fields]] + [[l[s:s + w] for _, s, w in fields] for l in lines if l[0] == code]
        try:
            with open(f"{folder}/out/bank.{t['name']}.csv", newline="") as f:
                got = list(csv.reader(f))
        except OSError as e:
            got = repr(e)
        check(f"bank type {code}: harvel-batch cuts what a slicing by its fields cuts", got == want,
              f"\n  want {want[:2]}\n  got  {got[:2]}")
    check("bank: no line rejected", not os.path.exists(f"{folder}/out/bank.rejects")
          or os.path.getsize(f"{folder}/out/bank.rejects") == 0, os.listdir(f"{folder}/out"))
# --lines N drafts one record layout all the same, as before.
done = infer(folder, "bank.dat", "--lines", "1", "-o", "one.fld")
check("bank: --lines 1 drafts one record of one line", done.returncode == 0 and os.path.exists(f"{folder}/one.fld"),
      done.stderr)

# --- Nothing to go on ------------------------------------------------------------
refusals = [
    ("empty", b"", "is empty: there is nothing to go on"),
    ("binary", bytes(range(256)) * 40, "looks binary or compressed"),
    ("all the same", b"----------\r\n" * 20, "gives nothing to go on"),
    # Packed data: no position is blank in every record, so no boundary.
    ("packed", b"".join(b"%08d%s%05d\r\n" % (i * 7919 % 10 ** 8, b"ABCXYZ"[i % 6:i % 6 + 1] * 3, i) for i in range(50)),
     "no column boundary found in the data file d.dat"),
]
for what, data, message in refusals:
    folder = f"{work}/refused-{len(os.listdir(work))}"
    os.makedirs(folder)
    with open(f"{folder}/d.dat", "wb") as f:
        f.write(data)
    done = infer(folder, "d.dat", "-o", "d.fld", "--layout-out", "d.csv")
    err = done.stderr.decode(errors="replace")
    check(f"{what}: status 1 and says so", done.returncode == 1 and message in err, err)
    check(f"{what}: creates nothing", sorted(os.listdir(folder)) == ["d.dat"], os.listdir(folder))
    if what == "packed":
        check("packed: suggests giving the layout, in each form harvel-fld reads",
              all(form in err for form in ("harvel-fld LAYOUT --data d.dat", "layout table", "widths", "SAS INPUT",
                                           "SPSS DATA LIST", "Stata infix", "DDI codebook")), err)

# --- A large file: about the time of one run over it ------------------------------
# Timed only in an optimised build: a sanitizer build slows the draft's byte
# loops far more than the run's.
with open(f"{build}/CMakeCache.txt") as f:
    optimised = "CMAKE_BUILD_TYPE:STRING=Release" in f.read()
folder = f"{work}/large"
os.makedirs(folder)
template = staffish
records = render(template, 2000, "large")
block = "".join(l + "\r\n" for rec in records for l in rec).encode()
with open(f"{folder}/big.dat", "wb") as f:
    for _ in range(40):  # about 18 MB
        f.write(block)
start = time.monotonic()
done = infer(folder, "big.dat", "-o", "big.fld", "--output-ext", ".xtr")
drafting = time.monotonic() - start
check("large: exit 0", done.returncode == 0, done.stderr.decode(errors="replace"))
start = time.monotonic()
run_job(folder, "big")
running = time.monotonic() - start
# Generous: a shared machine's noise, and a draft reads the file twice.
if optimised:
    check(f"large: drafted in {drafting:.2f} s, about one run's {running:.2f} s", drafting <= 6 * running + 1.0)
else:
    print(f"large: not timed in this build (drafted in {drafting:.2f} s, one run {running:.2f} s)")

finish()
PYTHON
summary
