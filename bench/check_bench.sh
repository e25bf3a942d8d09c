#!/bin/bash
# Times harvel-check's scan of a 1 GB data file and harvel-fld --infer's
# draft of a layout from it (with the check of the draft) beside a run of
# the same job (the extractor as the launcher hands it over), all on the
# file in the page cache, in turns, and prints the medians and their ratios.
# Usage: bench/check_bench.sh [BUILD] [REPS] [MEGABYTES]
#   BUILD      build folder holding FlagQuoted/harvel, harvel-check and harvel-fld (build)
#   REPS       repetitions of each (5)
#   MEGABYTES  size of the data file (1024)
# The data is seeded, written to a scratch folder under /tmp and removed.
set -eu
build=$(cd "${1:-build}" && pwd)
reps=${2:-5}
megabytes=${3:-1024}
edition=$build/FlagQuoted
[ -x "$edition/harvel" ] && [ -x "$edition/harvel-check" ] && [ -x "$edition/harvel-fld" ] || {
  echo "not built: $edition/harvel, harvel-check and harvel-fld (make build)" >&2
  exit 1
}
scratch=$(mktemp -d /tmp/harvel-check-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# One-line records of 98 bytes and CR LF, eight fields across the line.
python3 - "$scratch/big.dat" "$megabytes" <<'PY'
import random, sys
random.seed(12)
letters = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ "
def line(i):
    text = bytes(random.choice(letters) for _ in range(60))
    return b"%08d " % i + text + b" %010.2f " % (i * 1.37) + b"X" * 16 + b"\r\n"
chunk = b"".join(line(i) for i in range(20000))
with open(sys.argv[1], "wb") as out:
    for _ in range(int(sys.argv[2]) * (1 << 20) // len(chunk) + 1):
        out.write(chunk)
PY
printf '8,.dat,.xtr\r\n1,1,8,0,3,0,0\r\n1,10,20,0,3,0,1\r\n1,30,10,0,3,0,0\r\n1,40,20,0,3,0,1\r\n1,60,9,0,3,0,0\r\n1,71,10,0,3,0,0\r\n1,82,8,0,3,0,0\r\n1,90,8,0,1,0,0\r\n' >"$scratch/big.fld"
cat "$scratch/big.dat" >/dev/null  # into the page cache

# seconds <command...>: the wall time of one run, in seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 </dev/null || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

runs=() checks=() infers=()
cd "$scratch"
for ((i = 0; i < reps; i++)); do
  # Each in turn first, so none always follows the same one.
  for ((k = 0; k < 3; k++)); do
    case $(((i + k) % 3)) in
      0) runs+=("$(seconds setsid -w "$edition/harvel" .dat .xtr .fld big)") ;;
      1) checks+=("$(seconds "$edition/harvel-check" big)") ;;
      2) infers+=("$(seconds "$edition/harvel-fld" --infer big.dat)") ;;
    esac
  done
  rm -f big.xtr
done
run=$(printf '%s\n' "${runs[@]}" | median)
check=$(printf '%s\n' "${checks[@]}" | median)
infer=$(printf '%s\n' "${infers[@]}" | median)
size=$(stat -c %s big.dat)
printf 'Data: %d bytes (%d MiB), one-line records, 8 fields; medians of %d runs\n' "$size" $((size >> 20)) "$reps"
printf '  harvel run      %6.3f s\n' "$run"
printf '  harvel-check    %6.3f s   (%.2f x the run)\n' "$check" "$(awk -v a="$check" -v b="$run" 'BEGIN { print a / b }')"
printf '  harvel-fld --infer %6.3f s (%.2f x the run)\n' "$infer" "$(awk -v a="$infer" -v b="$run" 'BEGIN { print a / b }')"
