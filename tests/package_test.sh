#!/usr/bin/env bash
# The Debian packages of both editions: the configured edition's, built by
# CPack from the build folder, and the other edition's, from a build of its
# own that also names a maintainer of its own. Each package is named
# for its edition, conflicts with the other, depends on the libraries the
# programs link, holds exactly the programs, manual pages and documentation
# below /usr, claims no file that an installed package owns, carries a
# changelog whose latest entry is the package's version signed by its
# maintainer, passes lintian without an error or a warning, and its stripped
# programs, unpacked, still run a job (the launcher still recognises the
# extractor beside it).
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian; do
  command -v "$tool" >/dev/null || { fail "$tool is needed to build and check the packages"; summary; }
done

# The programs of the tool set, each with its manual page in section 1.
programs="harvel launcher harvel-check harvel-fld harvel-batch"

editionOf() { sed -n 's/^HARVEL_EDITION:[A-Z]*=//p' "$1/CMakeCache.txt"; }
packageOf() { if [ "$1" = AutoQuoted ]; then echo harvel-autoquoted; else echo harvel; fi; }

# expectedFiles PACKAGE: the package's files, sorted.
expectedFiles() {
  local package=$1 program page
  {
    for program in $programs; do echo "./usr/bin/$program"; done
    for page in "$source"/man/*.[1-9]; do
      page=$(basename "$page")
      echo "./usr/share/man/man${page##*.}/$page.gz"
    done
    printf "./usr/share/doc/$package/%s\n" README.md changelog.gz copyright
    echo "./usr/share/lintian/overrides/$package"
  } | sort
}

# checkPackage BUILD MAINTAINER: builds the package of BUILD's edition and
# checks it.
checkPackage() {
  local build=$1 maintainer=$2
  local edition package other label
  edition=$(editionOf "$build")
  case $edition in
    FlagQuoted|AutoQuoted) ;;
    *) fail "$build/CMakeCache.txt names no edition"; return ;;
  esac
  package=$(packageOf "$edition")
  if [ "$package" = harvel ]; then other=harvel-autoquoted; else other=harvel; fi
  label=$package
  local out="$work/out-$edition"
  if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "$label: cpack -G DEB"
    return
  fi
  local debs=("$out"/*.deb)
  check "$label: one package is built (got: ${debs[*]})" [ "${#debs[@]}" -eq 1 -a -f "${debs[0]}" ]
  local deb=${debs[0]}
  field() { dpkg-deb -f "$deb" "$1"; }
  check "$label: the package file is named for it: $(basename "$deb")" \
    [ "$(basename "$deb")" = "${package}_$(field Version)_$(field Architecture).deb" ]
  check "$label: Package is $package (got $(field Package))" [ "$(field Package)" = "$package" ]
  check "$label: Conflicts names $other (got $(field Conflicts))" [ "$(field Conflicts)" = "$other" ]
  check "$label: Maintainer is $maintainer (got $(field Maintainer))" [ "$(field Maintainer)" = "$maintainer" ]
  local library
  for library in libc6 libstdc++6; do
    check "$label: Depends names $library (got $(field Depends))" grep -q "\b$library\b" <<<"$(field Depends)"
  done
  check "$label: the description names the edition" grep -q "$edition edition" <<<"$(field Description)"

  # Exactly these files, programs executable, everything owned by root.
  local listing files expected program
  listing=$(dpkg-deb -c "$deb")
  files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
  expected=$(expectedFiles "$package")
  check "$label: the package holds exactly $(tr '\n' ' ' <<<"$expected")(got: $(tr '\n' ' ' <<<"$files"))" \
    [ "$files" = "$expected" ]
  for program in $programs; do
    check "$label: $program has its manual page" grep -qx "./usr/share/man/man1/$program.1.gz" <<<"$files"
  done
  check "$label: the programs are 0755, the other files 0644" [ "$(awk '$1 !~ /^d/ {
      print ($6 ~ /\/bin\// ? "program " : "file ") $1 }' <<<"$listing" | sort -u | tr '\n' ' ')" = \
    "file -rw-r--r-- program -rwxr-xr-x " ]
  check "$label: every entry is owned by root/root" [ "$(awk '{print $2}' <<<"$listing" | sort -u)" = "root/root" ]

  # No file of the package belongs to a package installed here (ours aside,
  # in case the package itself is installed).
  local path owners
  while read -r path; do
    path=${path#.}
    owners=$(dpkg -S "$path" 2>/dev/null | sed -n "s|^\([^:]*\): $path\$|\1|p" | tr ', ' '\n\n' |
      grep -v -x -e "$package" -e "$other" -e '' || true)
    check "$label: $path is not owned by an installed package (owned by: $owners)" [ -z "$owners" ]
  done <<<"$files"

  # lintian: no error and no warning (its informational tags are shown on
  # a failure too).
  lintian --display-info --fail-on none "$deb" >"$work/lintian.txt" 2>&1
  local status=$?
  grep -v -x -F -e 'running with root privileges is not recommended!' \
    "$work/lintian.txt" >"$work/lintian.tags"
  check "$label: lintian runs (status $status): $(cat "$work/lintian.txt")" [ "$status" -eq 0 ]
  check "$label: lintian reports no error or warning: $(cat "$work/lintian.tags")" \
    bash -c "! grep -q '^[EW]:' '$work/lintian.tags'"

  local root="$work/root-$edition"
  dpkg-deb -x "$deb" "$root"
  local doc="$root/usr/share/doc/$package"
  if zcat "$doc/changelog.gz" >"$work/changelog" 2>/dev/null; then
    check "$label: the changelog's latest entry is version $(field Version)" \
      [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(field Version)" ]
    check "$label: the changelog's latest entry is signed by $maintainer" \
      [ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ]
  else
    fail "$label: $doc/changelog.gz is not a gzip file"
  fi
  check "$label: the README is the project's" cmp -s "$doc/README.md" "$source/README.md"

  # Unpacked, the stripped programs run a job through the launcher.
  for program in $programs; do
    if command -v file >/dev/null; then
      check "$label: the packaged $program is stripped" \
        bash -c "! file -b '$root/usr/bin/$program' | grep -q 'not stripped'"
    fi
    check "$label: the packaged $program --help exits 0" \
      bash -c "'$root/usr/bin/$program' --help </dev/null >/dev/null 2>&1"
  done
  local job="$work/job-$edition"
  mkdir -p "$job"
  printf '2,.dat,.xtr\r\n1,1,3,0,3,0,1\r\n1,5,2,0,1,0,0\r\n' >"$job/job.fld"
  printf 'ABC DE\r\n' >"$job/job.dat"
  local console
  console=$(cd "$job" && "$root/usr/bin/launcher" job </dev/null 2>&1)
  status=$?
  check "$label: the packaged launcher runs the job (status $status, console: $console)" \
    [ "$status" -eq 0 -a "$console" = "   FINISHED..." ]
  local want
  if [ "$edition" = AutoQuoted ]; then want='"ABC","DE"'; else want='"ABC",DE'; fi
  check "$label: the packaged extractor writes the $edition output" \
    cmp -s "$job/job.xtr" <(printf '%s\r\n' "$want")
}

# --- The configured edition, from the build folder --------------------------
edition=$(editionOf "$build")
maintainer=$(sed -n 's/^HARVEL_MAINTAINER_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
maintainer="$maintainer <$(sed -n 's/^HARVEL_MAINTAINER_EMAIL:[A-Z]*=//p' "$build/CMakeCache.txt")>"
checkPackage "$build" "$maintainer"

# --- The other edition, with a maintainer of its own ------------------------
. "$source/tests/support/other_edition.sh"
if buildOtherEdition "$build" "$source" "$work/other.log"; then
  checkPackage "$other_build" "$other_maintainer_name <$other_maintainer_email>"
else
  tail -30 "$work/other.log"
  fail "configure and build of the $other edition"
fi

# A maintainer address that package tools refuse is refused at configure
# time, before any package is built.
for address in harvel@localhost 'harvel developers' ''; do
  if cmake -S "$source" -B "$work/build-bogus" -DHARVEL_TESTS=OFF \
      -DHARVEL_MAINTAINER_EMAIL="$address" >"$work/bogus.log" 2>&1; then
    fail "configure accepts HARVEL_MAINTAINER_EMAIL='$address'"
  else
    check "configure says why it refuses HARVEL_MAINTAINER_EMAIL='$address'" \
      grep -q "HARVEL_MAINTAINER_EMAIL must be an address" "$work/bogus.log"
  fi
done

summary
