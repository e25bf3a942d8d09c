#!/usr/bin/env bash
# Every program's --help fits an 80-column terminal: no line of it, in
# either edition, is wider than 80 bytes, so none wraps.
# Usage: help_width_test.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/support/checks.sh"
start_test "$@"

programs=(harvel launcher harvel-check harvel-batch harvel-fld)
for edition in FlagQuoted AutoQuoted; do
  for program in "${programs[@]}"; do
    need "$build/$edition/$program"
    out=$(cd "$work" && setsid -w "$build/$edition/$program" --help </dev/null 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "$edition $program --help: status $status"
    case "$out" in Usage:*) ;; *) fail "$edition $program --help: no usage: ${out:0:200}" ;; esac
    wide=$(LC_ALL=C awk 'length($0) > 80 { printf "%d columns: %s\n", length($0), $0 }' <<<"$out")
    [ -z "$wide" ] || fail "$edition $program --help has lines past 80 columns:"$'\n'"$wide"
  done
done
summary
