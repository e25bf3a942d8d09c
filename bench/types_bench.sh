#!/usr/bin/env bash
# Times harvel-batch's typed outputs on one file of one-line records with 8
# typed columns (a copybook: zoned and separate signs, implied decimals,
# texts), each run pinned to one CPU, medians of REPS runs:
#   text CSV (--csv) against typed CSV (--csv --typed): the typed values may
#     cost at most twice the time of the text;
#   --sqlite against the sqlite3 shell importing the same CSV (.import into
#     a table of the same typed columns): the load should reach 500,000
#     rows a second.
# Then the instructions a row of each of the three, under callgrind on a
# tenth of the rows (when valgrind is there), which a crowded machine does
# not change. Checks the rows by value: the database holds a row for each
# record, each value of the type of its column, and every row equal, value
# by value, to the row the shell imported from the typed CSV (decimals to
# their places, the doubles of both made from the same digits).
#
#   bench/types_bench.sh [BUILD_DIR] [ROWS] [REPS] [CPU]
#   defaults:             build-bench 1000000 5   1
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
rows=${2:-1000000}
reps=${3:-5}
cpu=${4:-1}
batch="$build/FlagQuoted/harvel-batch"
[ -x "$batch" ] || { echo "build $build first (make build BUILD=$build)"; exit 1; }
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)"; exit 1; }
work=$(mktemp -d /tmp/harvel-types-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
pin=(taskset -c "$cpu")

cat > "$work/sales.cpy" <<'COPYBOOK'
       01  SALE.
           05  SALE-ID      PIC 9(9).
           05  STORE        PIC 9(4).
           05  ITEM         PIC X(12).
           05  PRICE        PIC S9(6)V99.
           05  QTY          PIC S9(4) SIGN LEADING SEPARATE.
           05  DISCOUNT     PIC SV999.
           05  CITY         PIC X(10).
           05  TOTAL        PIC S9(9)V99.
COPYBOOK
python3 - "$work/sales.dat" "$rows" <<'PYTHON'
import random, sys
path, rows = sys.argv[1], int(sys.argv[2])
random.seed(28)
zoned_positive, zoned_negative = "{ABCDEFGHI", "}JKLMNOPQR"
def zoned(value, digits):
    text = f"{abs(value):0{digits}d}"
    return text[:-1] + (zoned_negative if value < 0 else zoned_positive)[int(text[-1])]
cities = ["CHICAGO", "SEATTLE", "BOSTON", "AUSTIN", "DENVER", "PORTLAND"]
items = ["APPLES", "HAMMER", "NAILS 3IN", "ROPE 10M", "PAINT RED", "GLUE"]
lines = []
for n in range(4096):
    lines.append(f"{n:09d}{random.randrange(10000):04d}{random.choice(items):<12}"
                 f"{zoned(random.randrange(-99999999, 99999999), 8)}{random.choice('+-')}{random.randrange(10000):04d}"
                 f"{zoned(random.randrange(-999, 999), 3)}{random.choice(cities):<10}"
                 f"{zoned(random.randrange(-99999999999, 99999999999), 11)}\r\n")
with open(path, "w") as f:
    block = "".join(lines)
    for _ in range(rows // len(lines)):
        f.write(block)
    f.write("".join(lines[: rows % len(lines)]))
PYTHON
bytes=$(stat -c %s "$work/sales.dat")

# The median of REPS runs of a command, in seconds.
median() {
  local times=() start end
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'
}

text=$(median "${pin[@]}" "$batch" -j 1 -f "$work/sales.cpy" --csv -o "$work" "$work/sales.dat")
typed=$(median "${pin[@]}" "$batch" -j 1 -f "$work/sales.cpy" --csv --typed -o "$work" "$work/sales.dat")
load=$(median "${pin[@]}" "$batch" -f "$work/sales.cpy" --sqlite "$work/sales.db" "$work/sales.dat")

# The peer: the typed CSV (without its header) imported by the shell into a
# table of the same columns, in one transaction as .import makes it.
tail -n +2 "$work/sales.csv" > "$work/rows.csv"
import_once() {
  rm -f "$work/peer.db"
  sqlite3 "$work/peer.db" \
    'CREATE TABLE sales ("SALE-ID" INTEGER, STORE INTEGER, ITEM TEXT, PRICE REAL, QTY INTEGER, DISCOUNT REAL, CITY TEXT, TOTAL REAL)' \
    '.mode csv' ".import $work/rows.csv sales"
}
peer=$(median "${pin[@]}" bash -c "$(declare -f import_once); work=$work; import_once")

# Every row by value: ours against the shell's import of the typed CSV, row
# by row in the order of both, and each column of its type.
loaded=$(sqlite3 "$work/sales.db" 'SELECT count(*) FROM sales')
[ "$loaded" -eq "$rows" ] || { echo "FAIL: the database holds $loaded rows, not $rows"; exit 1; }
differing=$(sqlite3 "$work/sales.db" "ATTACH '$work/peer.db' AS peer;
  SELECT count(*) FROM sales AS s LEFT JOIN peer.sales AS p ON p.rowid = s._row
  WHERE NOT (s.\"SALE-ID\" IS p.\"SALE-ID\" AND s.STORE IS p.STORE AND s.ITEM IS p.ITEM AND s.QTY IS p.QTY
             AND s.CITY IS p.CITY AND printf('%.2f', s.PRICE) IS printf('%.2f', p.PRICE)
             AND printf('%.3f', s.DISCOUNT) IS printf('%.3f', p.DISCOUNT) AND printf('%.2f', s.TOTAL) IS printf('%.2f', p.TOTAL))
     OR typeof(s.\"SALE-ID\") || typeof(s.STORE) || typeof(s.ITEM) || typeof(s.PRICE) || typeof(s.QTY)
        || typeof(s.DISCOUNT) || typeof(s.CITY) || typeof(s.TOTAL) <> 'integerintegertextrealintegerrealtextreal'")
imported=$(sqlite3 "$work/peer.db" 'SELECT count(*) FROM sales')
[ "$differing" -eq 0 ] && [ "$imported" -eq "$rows" ] ||
  { echo "FAIL: $differing rows of the database differ from the typed CSV's, which has $imported rows"; exit 1; }

# Instructions a row, under callgrind, on a tenth of the rows.
counted=()
if command -v valgrind >/dev/null; then
  tenth=$((rows / 10))
  head -n "$tenth" "$work/sales.dat" > "$work/tenth.dat"
  count() {
    rm -f "$work/count.db"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      awk -v rows="$tenth" '/Collected/ { printf "%.0f", $NF / rows }'
  }
  counted+=("$(count "$batch" -j 1 -f "$work/sales.cpy" --csv -o "$work" "$work/tenth.dat")")
  counted+=("$(count "$batch" -j 1 -f "$work/sales.cpy" --csv --typed -o "$work" "$work/tenth.dat")")
  counted+=("$(count "$batch" -f "$work/sales.cpy" --sqlite "$work/count.db" "$work/tenth.dat")")
fi

awk -v rows="$rows" -v bytes="$bytes" -v text="$text" -v typed="$typed" -v database="$load" -v peer="$peer" \
  -v counts="${counted[*]:-}" 'BEGIN {
  printf "%d rows, %.1f MB, 8 typed columns, one CPU, medians\n", rows, bytes / 1e6
  printf "  text CSV   --csv           %7.3f s\n", text
  printf "  typed CSV  --csv --typed   %7.3f s   %.2f x text (at most 2)\n", typed, typed / text
  printf "  --sqlite                   %7.3f s   %.0f rows/s (at least 500000)\n", database, rows / database
  printf "  sqlite3 .import of the CSV %7.3f s   %.0f rows/s; --sqlite takes %.2f x its time\n", peer, rows / peer, database / peer
  if (split(counts, n, " ") == 3) {
    printf "instructions a row (callgrind, a tenth of the rows)\n"
    printf "  text CSV %d, typed CSV %d (%.2f x text), --sqlite %d\n", n[1], n[2], n[2] / n[1], n[3]
  }
  printf "every row of the database equal by value to the typed CSV imported by the shell\n"
}'
