#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each from the kept corpus in
# tests/fuzz/corpus/<target> plus what earlier runs found (kept in the build
# folder, never written back into the repository). Each target first replays
# every input of its kept corpus once, on its own, so an input that once
# broke it (kept there as regression-*) fails the run again however short
# the fuzzing is (make test replays them too: tests/fuzz/corpus_replay.cc). Fails when any target finds a crash, a leak, undefined
# behaviour, a broken invariant or a hang.
# Usage: run_fuzzers.sh <fuzz-build-dir> <seconds-per-target>
set -u
build=$(cd "$1" && pwd)
seconds=${2:-60}
source=$(cd "$(dirname "$0")" && pwd)
targets=(number_text item_reader line_reader field_definitions extraction layout_table layout_forms typed_value copybook encoding
         line_feed_view layout_file)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=""
for target in "${targets[@]}"; do
  program="$build/${target}_fuzz"
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  log="$build/logs/$target.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  kept=("$source/corpus/$target"/*)
  echo "== replaying the ${#kept[@]} kept inputs of $target"
  if ! "$program" -timeout=10 -rss_limit_mb=2560 -artifact_prefix="$artifacts" "${kept[@]}" \
      >"$build/logs/$target.replay.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$build/logs/$target.replay.log"
    echo "FAIL: $target on its kept corpus; log $build/logs/$target.replay.log"
    summary+=$(printf '%-20s %12s' "$target" "kept corpus fails")$'\n'
    continue
  fi
  echo "== fuzzing $target for ${seconds}s"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work" "$source/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    failed+=("$target")
    tail -n 60 "$log"
    echo "FAIL: $target (status $status); artifacts in $artifacts, log $log"
  fi
  summary+=$(printf '%-20s %12s executions  status %d' "$target" "${runs:-?}" "$status")$'\n'
done
echo "== fuzz summary (${seconds}s each)"
printf '%s' "$summary"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
