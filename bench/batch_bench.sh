#!/usr/bin/env bash
# Times harvel-batch on many files with -j 4 against -j 1, and beside the
# extractor run on the files one by one from a shell loop, the way a user
# would do it without harvel-batch. Prints the medians and the ratios and
# checks that -j 4 wrote the same bytes as -j 1.
#
#   bench/batch_bench.sh [BUILD_DIR] [FILES] [MB_PER_FILE] [REPS]
#   defaults:             build-bench 200   1.3           5
#
# The data (seeded, one-line records of 98 characters, 8 fields) goes to a
# scratch folder under /tmp, removed at the end.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
files=${2:-200}
megabytes=${3:-1.3}
reps=${4:-5}
batch="$build/AutoQuoted/harvel-batch"
harvel="$build/AutoQuoted/harvel"
[ -x "$batch" ] && [ -x "$harvel" ] || { echo "build $build first (make build BUILD=$build)"; exit 1; }
work=$(mktemp -d /tmp/harvel-batch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out1" "$work/out4" "$work/loop"

printf '%s\r\n' "8,.dat,.xtr" "1,1,8,0,3,0,0" "1,9,20,0,3,0,0" "1,29,15,0,3,0,0" "1,44,2,0,3,0,0" \
  "1,46,10,0,3,0,0" "1,56,12,0,3,0,0" "1,68,20,0,3,0,0" "1,88,11,0,1,0,0" > "$work/layout.fld"
python3 - "$work/in" "$files" "$megabytes" <<'PYTHON'
import random, sys
folder, files, megabytes = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
random.seed(19)
alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-"
lines = [bytes(random.choice(alphabet) for _ in range(98)) + b"\r\n" for _ in range(4096)]
block = b"".join(lines)
size = int(megabytes * 1e6)
for n in range(files):
    start = (n * 997) % len(lines)
    data = (b"".join(lines[start:]) + block * (size // len(block) + 1))[:size // 100 * 100]
    with open(f"{folder}/f{n:04d}.dat", "wb") as f:
        f.write(data)
PYTHON
total=$(du -sb "$work/in" | cut -f1)

seconds() {  # runs the command once; prints its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 </dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

one_by_one() {
  local f base
  for f in "$work"/in/*.dat; do
    base=$(basename "$f" .dat)
    ln -sf "$f" "$work/loop/$base.dat"
    cp "$work/layout.fld" "$work/loop/$base.fld"
    (cd "$work/loop" && "$harvel" .dat .xtr .fld "$base")
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm the page cache and the programs once, then alternate the three.
"$batch" -f "$work/layout.fld" -o "$work/out1" -j 1 "$work"/in/*.dat 2>/dev/null
: >"$work/t1"; : >"$work/t4"; : >"$work/tl"
for _ in $(seq "$reps"); do
  seconds "$batch" -f "$work/layout.fld" -o "$work/out1" -j 1 "$work"/in/*.dat >>"$work/t1"
  seconds "$batch" -f "$work/layout.fld" -o "$work/out4" -j 4 "$work"/in/*.dat >>"$work/t4"
  seconds one_by_one >>"$work/tl"
done
for f in "$work"/out1/*.xtr; do
  cmp -s "$f" "$work/out4/$(basename "$f")" || { echo "-j 4 and -j 1 differ on $(basename "$f")"; exit 1; }
  cmp -s "$f" "$work/loop/$(basename "$f")" || { echo "harvel-batch and harvel differ on $(basename "$f")"; exit 1; }
done

j1=$(median <"$work/t1"); j4=$(median <"$work/t4"); loop=$(median <"$work/tl")
printf '%d files, %.0f MB in all, medians of %d runs (CPUs usable: %d)\n' \
  "$files" "$(echo "$total / 1000000" | bc -l)" "$reps" "$(nproc)"
printf '%-32s %8.3f s\n' "harvel one by one (shell loop)" "$loop" \
  "harvel-batch -j 1" "$j1" "harvel-batch -j 4" "$j4"
printf 'ratio -j 1 / -j 4: %.2f; loop / -j 4: %.2f\n' "$(echo "$j1 / $j4" | bc -l)" "$(echo "$loop / $j4" | bc -l)"
echo "outputs of -j 4, -j 1 and the loop: identical"
