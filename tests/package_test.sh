#!/usr/bin/env bash
# The Debian package of the configured edition: CPack builds it from the
# build folder; it is named for its edition, conflicts with the other
# edition's package, depends on the libraries the programs link, holds
# exactly the programs and manual pages below /usr, claims no file that an
# installed package owns, and its stripped programs, unpacked, still run a
# job (the launcher still recognises the extractor beside it).
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/support/checks.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { fail "$tool is needed to build the package"; summary; }
done

edition=$(sed -n 's/^HARVEL_EDITION:[A-Z]*=//p' "$build/CMakeCache.txt")
case $edition in
  FlagQuoted) package=harvel other=harvel-autoquoted ;;
  AutoQuoted) package=harvel-autoquoted other=harvel ;;
  *) fail "$build/CMakeCache.txt names no edition"; summary ;;
esac

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
  summary
fi
debs=("$work"/out/*.deb)
check "one package is built (got: ${debs[*]})" [ "${#debs[@]}" -eq 1 -a -f "${debs[0]}" ]
deb=${debs[0]}
check "the package file is named for $package: $(basename "$deb")" \
  [ "$(basename "$deb")" = "${package}_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb" ]

field() { dpkg-deb -f "$deb" "$1"; }
check "Package is $package (got $(field Package))" [ "$(field Package)" = "$package" ]
check "Conflicts names $other (got $(field Conflicts))" [ "$(field Conflicts)" = "$other" ]
for library in libc6 libstdc++6; do
  check "Depends names $library (got $(field Depends))" grep -q "\b$library\b" <<<"$(field Depends)"
done
check "the description names the edition" grep -q "$edition edition" <<<"$(field Description)"

# Exactly these files, programs executable, everything owned by root.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
expected=$'./usr/bin/harvel\n./usr/bin/launcher\n./usr/share/man/man1/harvel.1.gz\n./usr/share/man/man1/launcher.1.gz\n./usr/share/man/man5/harvel-fld.5.gz'
check "the package holds exactly the programs and pages (got: $files)" [ "$files" = "$expected" ]
check "the programs are 0755" [ "$(awk '$1 !~ /^d/ && $6 ~ /\/bin\// {print $1}' <<<"$listing" | sort -u)" = "-rwxr-xr-x" ]
check "every entry is owned by root/root" [ "$(awk '{print $2}' <<<"$listing" | sort -u)" = "root/root" ]

# No file of the package belongs to a package installed here (ours aside,
# in case the package itself is installed).
while read -r path; do
  path=${path#.}
  owners=$(dpkg -S "$path" 2>/dev/null | sed -n "s|^\([^:]*\): $path\$|\1|p" | tr ', ' '\n\n' |
    grep -v -x -e "$package" -e "$other" -e '' || true)
  check "$path is not owned by an installed package (owned by: $owners)" [ -z "$owners" ]
done <<<"$files"

# Unpacked, the stripped programs run a job through the launcher.
dpkg-deb -x "$deb" "$work/root"
command -v file >/dev/null && check "the packaged programs are stripped" \
  bash -c "! file -b '$work/root/usr/bin/harvel' | grep -q 'not stripped'"
mkdir -p "$work/job"
printf '2,.dat,.xtr\r\n1,1,3,0,3,0,1\r\n1,5,2,0,1,0,0\r\n' >"$work/job/job.fld"
printf 'ABC DE\r\n' >"$work/job/job.dat"
console=$(cd "$work/job" && "$work/root/usr/bin/launcher" job </dev/null 2>&1)
status=$?
check "the packaged launcher runs the job (status $status, console: $console)" \
  [ "$status" -eq 0 -a "$console" = "   FINISHED..." ]
if [ "$edition" = AutoQuoted ]; then want='"ABC","DE"'; else want='"ABC",DE'; fi
check "the packaged extractor writes the $edition output" \
  cmp -s "$work/job/job.xtr" <(printf '%s\r\n' "$want")

summary
