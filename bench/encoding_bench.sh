#!/usr/bin/env bash
# Counts the instructions harvel-batch takes (callgrind) on the same bytes
# read as ASCII, as UTF-8 by characters and as a code page, and prints them
# per record with their ratios to the ASCII run (the rows of --csv to the
# ASCII --csv run): what reading by characters costs beside the fast path,
# and what the look at a file's bytes for --encoding auto costs an ASCII
# file beside --encoding ascii (and a file of code-page bytes, which it then
# reads as blanks on the fast path).
#
#   bench/encoding_bench.sh [BUILD_DIR] [RECORDS] [DENSITY]
#   defaults:               build-bench 50000     0.04
#
# The data (seeded, one-line records of 98 bytes and CR LF, 8 fields) goes
# to a scratch folder under /tmp, removed at the end. DENSITY is the share
# of characters that are not ASCII (letters such as É, ß, ñ, and now and
# then €), as names and addresses in a European language have them; the
# UTF-8 file has the same byte count as the ASCII one, so it holds fewer
# characters.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
records=${2:-50000}
density=${3:-0.04}
batch="$build/FlagQuoted/harvel-batch"
[ -x "$batch" ] || { echo "build $build first (make build BUILD=$build)"; exit 1; }
command -v valgrind >/dev/null || { echo "encoding bench left out: valgrind is needed for the instruction counts"; exit 0; }
work=$(mktemp -d /tmp/harvel-encoding-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

printf '%s\r\n' "8,.dat,.xtr" "1,1,8,0,3,0,0" "1,9,20,0,3,0,1" "1,29,15,0,3,0,1" "1,44,2,0,3,0,0" \
  "1,46,10,0,3,0,0" "1,56,12,0,3,0,1" "1,68,20,0,3,0,1" "1,88,11,0,1,0,0" > "$work/layout.fld"
python3 - "$work" "$records" "$density" <<'PYTHON'
import random, sys
folder, records, density = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
random.seed(23)
plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-"
letters = "ÄÖÜÉÈÀÇÑßäöüéèàçñ"          # two bytes in UTF-8, one in cp1252
wide = "€"                           # three bytes in UTF-8, one in cp1252
def record(kind):
    if kind == "ascii":
        return "".join(random.choice(plain) for _ in range(98)).encode()
    codec = "cp1252" if kind == "cp1252" else "utf-8"
    text, size = [], 0
    while size < 98:
        roll = random.random()
        c = random.choice(plain) if roll >= density else random.choice(wide if roll < density / 10 else letters)
        encoded = c.encode(codec)
        if size + len(encoded) > 98:
            encoded = b"X"
        text.append(encoded)
        size += len(encoded)
    return b"".join(text)
for kind in ("ascii", "utf8", "cp1252"):
    with open(f"{folder}/{kind}.dat", "wb") as f:
        for _ in range(records):
            f.write(record(kind) + b"\r\n")
PYTHON

count() {  # instructions of one run: data file, then options
  local data=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$batch" -j 1 -f "$work/layout.fld" \
    -o "$work" "$@" "$work/$data" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
ascii=$(count ascii.dat --encoding ascii)
auto=$(count ascii.dat)
utf8=$(count utf8.dat)
utf8given=$(count utf8.dat --encoding utf-8)
cp1252=$(count cp1252.dat --encoding cp1252)
cp1252auto=$(count cp1252.dat)
csvAscii=$(count ascii.dat --encoding ascii --csv)
csvUtf8=$(count utf8.dat --encoding utf-8 --csv)
csvCp1252=$(count cp1252.dat --encoding cp1252 --csv)
bytes=$(stat -c %s "$work/ascii.dat")
printf '%-34s %14s %10s %8s\n' "run ($records records, $bytes bytes, $density)" instructions "a record" "ratio"
row() { awk -v n="$2" -v r="$records" -v a="${3:-$ascii}" -v what="$1" \
  'BEGIN { printf "%-34s %14d %10.1f %8.2f\n", what, n, n / r, n / a }'; }
row "ASCII, --encoding ascii" "$ascii"
row "ASCII, --encoding auto (scanned)" "$auto"
row "UTF-8, --encoding auto" "$utf8"
row "UTF-8, --encoding utf-8" "$utf8given"
row "cp1252, --encoding cp1252" "$cp1252"
row "cp1252, --encoding auto (blanks)" "$cp1252auto"
# Rows of values, each beside the ASCII --csv run.
row "ASCII, --csv" "$csvAscii" "$csvAscii"
row "UTF-8, --csv" "$csvUtf8" "$csvAscii"
row "cp1252, --csv" "$csvCp1252" "$csvAscii"
for size in utf8 cp1252; do
  [ "$(stat -c %s "$work/$size.dat")" -eq "$bytes" ] || echo "note: $size.dat is not $bytes bytes"
done
