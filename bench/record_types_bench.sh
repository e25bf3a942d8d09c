#!/usr/bin/env bash
# A file of six record types run by harvel-batch with its layout file beside
# a one-type --csv run of the same bytes and beside ffe, a flat file
# extractor that tells record types by a key, given the same types (each
# told by its first byte, its own fields, one output file a type; ffe
# carries no field over from a parent): wall-clock medians pinned to one
# CPU, instructions a line under callgrind, and the most memory the run
# takes on a file and on one five times its size (it must not grow). Every
# row ffe writes is compared by value with harvel-batch's row of the same
# line, its carried fields aside. ffe is installed with apt-get when it is
# missing and this runs as root; otherwise its row is left out, with a word.
#
#   bench/record_types_bench.sh [BUILD_DIR] [MB] [REPS]
#   defaults:                    build-bench 50   7
#
# The data (seeded, lines of 94 bytes: a file header, batches of a header,
# entries with addenda on half of them and a control line, a file control
# line) goes to a scratch folder under /tmp, removed at the end.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
megabytes=${2:-50}
reps=${3:-7}
batch="$build/FlagQuoted/harvel-batch"
[ -x "$batch" ] || { echo "build $build first (make build BUILD=$build)"; exit 1; }
work=$(mktemp -d /tmp/harvel-record-types-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/six" "$work/one" "$work/ffe"

cat >"$work/six.toml" <<'LAYOUT'
[[type]]
name = "file"
when = { at = 1, equals = "1" }
fields = [ { name = "origin", start = 2, length = 10 }, { name = "created", start = 12, length = 8 } ]

[[type]]
name = "batch"
parent = "file"
carry = ["created"]
when = { at = 1, equals = "5" }
fields = [ { name = "company", start = 2, length = 16 }, { name = "class", start = 18, length = 3 },
           { name = "effective", start = 21, length = 6 } ]

[[type]]
name = "entry"
parent = "batch"
carry = ["company", "effective"]
when = { at = 1, equals = "6" }
fields = [ { name = "code", start = 2, length = 2 }, { name = "routing", start = 4, length = 9 },
           { name = "account", start = 13, length = 17 }, { name = "amount", start = 30, length = 10 },
           { name = "id", start = 40, length = 15 }, { name = "payee", start = 55, length = 22 },
           { name = "trace", start = 80, length = 15 } ]

[[type]]
name = "addenda"
parent = "entry"
carry = ["trace"]
when = { at = 1, equals = "7" }
fields = [ { name = "kind", start = 2, length = 2 }, { name = "info", start = 4, length = 80 },
           { name = "seq", start = 84, length = 4 } ]

[[type]]
name = "control"
parent = "batch"
carry = ["company"]
when = { at = 1, equals = "8" }
fields = [ { name = "entries", start = 5, length = 6 }, { name = "debits", start = 21, length = 12 },
           { name = "credits", start = 33, length = 12 } ]

[[type]]
name = "total"
when = { at = 1, equals = "9" }
fields = [ { name = "batches", start = 2, length = 6 }, { name = "entries", start = 14, length = 8 } ]
LAYOUT
# The one-type run: the entry's fields over every line.
printf '%s\n' 'name,start,length' 'code,2,2' 'routing,4,9' 'account,13,17' 'amount,30,10' 'id,40,15' \
  'payee,55,22' 'trace,80,15' >"$work/one.csv"

python3 - "$work" "$megabytes" <<'PYTHON'
import random, sys
folder, megabytes = sys.argv[1], float(sys.argv[2])
random.seed(23)
alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-"
def line(code):
    return code + bytes(random.choice(alphabet) for _ in range(93)) + b"\r\n"
pool = {code: [line(code) for _ in range(512)] for code in (b"5", b"6", b"7", b"8")}
def write(name, size):
    out = [line(b"1")]
    total = 0
    n = 0
    while total < size:
        batch = [pool[b"5"][n % 512]]
        for e in range(20):
            batch.append(pool[b"6"][(n * 20 + e) % 512])
            if e % 2 == 0:
                batch.append(pool[b"7"][(n + e) % 512])
        batch.append(pool[b"8"][n % 512])
        out += batch
        total += 96 * len(batch)
        n += 1
    out.append(line(b"9"))
    open(f"{folder}/{name}", "wb").write(b"".join(out))
write("big.dat", megabytes * 1e6)
write("small.dat", 2e6)
write("fifth.dat", megabytes * 1e6 / 5)
PYTHON
# The same types for ffe: the structure's output ends each record's line,
# each type's output names its file.
python3 - "$work/six.toml" "$work/ffe" "$work/six.ffe" <<'PYTHON'
import sys, tomllib
layout, folder, configuration = sys.argv[1:]
types = tomllib.load(open(layout, 'rb'))['type']
text = ['structure bench {', '    type fixed', '    output rows']
outputs = ['output rows {', '    data "%d"', '    separator "|"', '    record_trailer "\\n"', '}']
for kind in types:
    text += ['    record %s {' % kind['name'], '        id %d %s' % (kind['when']['at'], kind['when']['equals']),
             '        record-length minimum', '        output %s' % kind['name']]
    column = 1
    for field in sorted(kind['fields'], key=lambda field: field['start']):
        if field['start'] > column:
            text.append('        field FILLER %d' % (field['start'] - column))
        text.append('        field %s %d' % (field['name'], field['length']))
        column = field['start'] + field['length']
    text.append('    }')
    outputs += ['output %s {' % kind['name'], '    data "%d"', '    separator "|"', '    record_trailer "\\n"',
                '    output-file "%s/%s.txt"' % (folder, kind['name']), '}']
open(configuration, 'w').write('\n'.join(text + ['}'] + outputs) + '\n')
PYTHON
if ! command -v ffe >/dev/null && [ "$(id -u)" = 0 ]; then
  apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq ffe >/dev/null 2>&1 || true
fi
with_ffe=$(command -v ffe >/dev/null && echo yes || echo no)
[ "$with_ffe" = yes ] || echo "ffe is not installed (and could not be): its row is left out" >&2

lines=$(wc -l <"$work/big.dat")
small_lines=$(wc -l <"$work/small.dat")

seconds() {  # runs the command once, pinned to one CPU; prints its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  taskset -c 0 "$@" >/dev/null 2>&1 </dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

six=("$batch" -f "$work/six.toml" -o "$work/six")
one=("$batch" -f "$work/one.csv" --csv -o "$work/one")
peer=(ffe -c "$work/six.ffe" -s bench)
"${six[@]}" "$work/big.dat" 2>/dev/null
"${one[@]}" "$work/big.dat" 2>/dev/null
: >"$work/t6"; : >"$work/t1"; : >"$work/tf"
for _ in $(seq "$reps"); do
  seconds "${six[@]}" "$work/big.dat" >>"$work/t6"
  seconds "${one[@]}" "$work/big.dat" >>"$work/t1"
  [ "$with_ffe" = no ] || seconds "${peer[@]}" "$work/big.dat" >>"$work/tf"
done
t6=$(median <"$work/t6"); t1=$(median <"$work/t1")
if [ "$with_ffe" = yes ]; then
  tf=$(median <"$work/tf")
  # Each type's rows, by value: harvel-batch's CSV without its header and
  # carried columns against ffe's lines of fields between bars.
  python3 - "$work/six.toml" "$work/six/big" "$work/ffe" <<'PYTHON' || exit 1
import csv, sys, tomllib
layout, base, folder = sys.argv[1:]
for kind in tomllib.load(open(layout, 'rb'))['type']:
    with open('%s.%s.csv' % (base, kind['name']), newline='') as rows:
        ours = [row[len(kind.get('carry', [])):] for row in list(csv.reader(rows))[1:]]
    with open('%s/%s.txt' % (folder, kind['name']), newline='') as rows:
        theirs = [line.rstrip('\n').split('|') for line in rows]
    if ours != theirs or not ours:
        sys.exit('ffe and harvel-batch differ on the %s rows (%d against %d rows)' % (kind['name'], len(theirs),
                                                                                   len(ours)))
PYTHON
fi

instructions() {  # instructions of one run under callgrind
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ { print $4 }'
}
i6=$(instructions "${six[@]}" "$work/small.dat")
i1=$(instructions "${one[@]}" "$work/small.dat")
[ "$with_ffe" = no ] || iff=$(instructions "${peer[@]}" "$work/small.dat")

memory() {  # the most resident memory of one run, in KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}
m_fifth=$(memory "${six[@]}" "$work/fifth.dat")
m_big=$(memory "${six[@]}" "$work/big.dat")

printf '%d lines of 94 bytes (%.0f MB), medians of %d runs pinned to CPU 0\n' "$lines" \
  "$(echo "$(stat -c %s "$work/big.dat") / 1000000" | bc -l)" "$reps"
printf '%-36s %8.3f s\n' "six record types (layout file)" "$t6" "one type, --csv (same bytes)" "$t1"
printf 'ratio six types / one type: %.2f (target at most 1.5)\n' "$(echo "$t6 / $t1" | bc -l)"
if [ "$with_ffe" = yes ]; then
  printf '%-36s %8.3f s\n' "ffe, the same six types" "$tf"
  printf 'ffe / six types: %.2f (target at least 5); every row of ffe the same by value\n' \
    "$(echo "$tf / $t6" | bc -l)"
fi
printf 'callgrind, %d lines: six types %.0f, one type %.0f instructions a line (ratio %.2f)\n' "$small_lines" \
  "$(echo "$i6 / $small_lines" | bc -l)" "$(echo "$i1 / $small_lines" | bc -l)" "$(echo "$i6 / $i1" | bc -l)"
if [ "$with_ffe" = yes ]; then
  printf 'callgrind, %d lines: ffe %.0f instructions a line (ffe / six types %.2f)\n' "$small_lines" \
    "$(echo "$iff / $small_lines" | bc -l)" "$(echo "$iff / $i6" | bc -l)"
fi
printf 'most memory, six types: %d KiB on %.0f MB, %d KiB on %.0f MB\n' "$m_fifth" \
  "$(echo "$megabytes / 5" | bc -l)" "$m_big" "$megabytes"
