#!/usr/bin/env bash
# harvel-fld reads the data's line ends as harvel-batch reads them: with
# --data and --infer, LF, CR LF and mixed files give the definition file of
# the same lines with CR LF ends, a one-line note says that harvel itself
# needs CR LF, and the check of a drafted layout reads the data the same
# way; --line-ends cr reads as harvel does and refuses LF line ends. The
# drafted layout, run by harvel-batch on the LF file, cuts what harvel cuts
# from the CR LF file.
# Usage: fld_line_ends_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
need python3 "$build/FlagQuoted/harvel-fld" "$build/FlagQuoted/harvel-batch" "$build/FlagQuoted/harvel"
python3 - "$build" "$source" "$work" <<'PYTHON' || fail "harvel-fld's line-end checks"
import os, random, subprocess, sys

build, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
fld = f"{build}/FlagQuoted/harvel-fld"
sys.dont_write_bytecode = True
sys.path.insert(0, f"{source}/tests/support")
from checks import check, finish

def run(folder, *args, stdin=None):
    done = subprocess.run([fld, *args], cwd=folder, input=stdin, capture_output=True)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")

def folder_with(name, files):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for file, data in files.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)
    return folder

def read(folder, file):
    with open(os.path.join(folder, file), "rb") as f:
        return f.read()

# Records of three lines, as a printed listing has them: a name line, an
# address line of 300 bytes (two pieces as harvel reads it), a short line.
rng = random.Random(3)
lines = []
for n in range(60):
    lines.append(b"%-6s %-12s %5d" % (b"ID%04d" % n, rng.choice([b"SMITH", b"JONES", b"O'HARA"]), rng.randint(1, 99999)))
    lines.append((b"%-20s %-10s" % (rng.choice([b"1 MAIN ST", b"22 ELM RD"]), rng.choice([b"BOSTON", b"DENVER"]))).ljust(300, b" ") + b"ZIP")
    lines.append(b"TOTAL %7.2f" % (rng.random() * 1000))
def joined(ends):
    return b"".join(line + rng.choice(ends) for line in lines)
crlf, lf, mixed = joined([b"\r\n"]), joined([b"\n"]), joined([b"\n", b"\r\n"])
lone = {"lf": lf.count(b"\n"), "mixed": mixed.count(b"\n") - mixed.count(b"\r\n")}

# --infer: the draft of the LF and mixed files is the draft of the CR LF file.
reference = folder_with("crlf", {"d.dat": crlf})
status, report, err = run(reference, "--infer", "d.dat", "--lines", "3", "-o", "d.fld", "--layout-out", "layout.csv")
check("--infer, CR LF: drafted", status == 0, err)
check("--infer, CR LF: no note on line ends", "LF alone" not in err, err)
for name, data in (("lf", lf), ("mixed", mixed)):
    folder = folder_with(f"infer-{name}", {"d.dat": data})
    status, report, err = run(folder, "--infer", "d.dat", "--lines", "3", "-o", "d.fld", "--layout-out", "layout.csv")
    check(f"--infer, {name}: drafted", status == 0, err)
    check(f"--infer, {name}: the CR LF file's definition file and table",
          read(folder, "d.fld") == read(reference, "d.fld") and read(folder, "layout.csv") == read(reference, "layout.csv"),
          read(folder, "d.fld"))
    notes = [l for l in err.splitlines() if "end in LF alone" in l]
    check(f"--infer, {name}: one note that harvel needs CR LF",
          len(notes) == 1 and f"({lone[name]} of the 180 read)" in notes[0] and "harvel itself ends a line only at CR"
          in notes[0] and "unix2dos" in notes[0], err)
    # The check of the draft reads the data as it was drafted from: no lines
    # run together, the first record's values in the preview, and the line
    # ends told as they are in the file.
    crlf_ends = 180 - lone[name]
    said = (f"{crlf_ends} CR LF, " if crlf_ends else "") + f"{lone[name]} LF alone read as line ends"
    check(f"--infer, {name}: the check reads the lines as drafted",
          f"line ends: {said}, as harvel-batch reads them; 180 lines in all" in report and "ID0000" in report
          and "convert the line ends" not in report, report)
    # Run by harvel-batch on the file as it is: harvel's output for the CR
    # LF file (the definition file names its output d.csv).
    subprocess.run([f"{build}/FlagQuoted/harvel", ".dat", ".xtr", ".fld", "d"], cwd=reference,
                   stdin=subprocess.DEVNULL, capture_output=True)
    done = subprocess.run([f"{build}/FlagQuoted/harvel-batch", "-f", "d.fld", "-"], cwd=folder, input=data,
                          capture_output=True)
    check(f"--infer, {name}: harvel-batch cuts what harvel cuts from the CR LF file",
          done.returncode == 0 and done.stdout == read(reference, "d.csv") and b"ID0059" in done.stdout,
          done.stderr.decode())

# Standard input is read the same way.
folder = folder_with("infer-stdin", {})
status, out, err = run(folder, "--infer", "-", "--lines", "3", stdin=lf)
check("--infer -, LF: the CR LF file's definition file", status == 0 and out.encode() == read(reference, "d.fld"), err)

# A byte 26 ends the data: the check of the draft counts the bytes after it
# in the data as the view shows them, each lone LF before it one byte more,
# and the draft is the one of the lines before it.
cut = lf.index(b"TOTAL", len(lf) // 2)
folder = folder_with("infer-ctrl-z", {"d.dat": lf[:cut] + b"\x1a" + lf[cut:]})
status, _, report = run(folder, "--infer", "d.dat", "--lines", "3")
shown = cut + lf[:cut].count(b"\n")
check("--infer, LF with a byte 26: the bytes after it counted",
      status == 0 and f"a byte 26 (Ctrl-Z) at byte {shown + 1} ends the data there: the {len(lf) - cut} bytes after it "
      "are never read" in report, report)

# --line-ends cr reads as harvel does: LF line ends are refused, nothing written.
folder = folder_with("infer-cr", {"d.dat": lf})
status, _, err = run(folder, "--infer", "d.dat", "--line-ends", "cr", "-o", "d.fld")
check("--infer --line-ends cr, LF: refused", status == 1 and "convert it to CR LF first" in err, err)
check("--infer --line-ends cr, LF: nothing written", sorted(os.listdir(folder)) == ["d.dat"], os.listdir(folder))
status, _, err = run(reference, "--infer", "d.dat", "--lines", "3", "--line-ends", "cr", "-o", "cr.fld")
check("--infer --line-ends cr, CR LF: the same draft", status == 0 and read(reference, "cr.fld") == read(reference, "d.fld"), err)

# --data: the record's lengths are measured from the lines as harvel-batch
# reads them (the 300-byte line is two pieces of 255 and 45).
table = b"column,start,length,line\r\nid,1,6,1\r\nname,8,12,1\r\nzip,301,3,2\r\ntotal,7,7,3\r\n"
want = None
for name, data in (("crlf", crlf), ("lf", lf), ("mixed", mixed)):
    folder = folder_with(f"data-{name}", {"t.csv": table, "d.dat": data})
    status, out, err = run(folder, "t.csv", "--data", "d.dat")
    check(f"--data, {name}: written", status == 0, err)
    want = want or out
    check(f"--data, {name}: the CR LF file's definition file", out == want and out.startswith("4,.dat,.csv"), out)
    check(f"--data, {name}: the note only for lone LFs", ("end in LF alone" in err) == (name != "crlf"), err)
status, _, err = run(folder, "t.csv", "--data", "d.dat", "--line-ends", "cr")
check("--data --line-ends cr, mixed: refused as harvel reads it", status == 1 and "has LF line ends" in err, err)
finish()
PYTHON
summary
