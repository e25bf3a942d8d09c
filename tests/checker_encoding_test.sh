#!/usr/bin/env bash
# harvel-check names the encoding of a job's data (ASCII, UTF-8, a likely
# code page from where the bytes above 127 fall, EBCDIC) and the option of
# harvel-batch that reads it with every letter kept. The fixtures are made
# with iconv from one text in UTF-8.
# Usage: checker_encoding_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "$0")/support/checks.sh"
start_test "$@"
check=$build/FlagQuoted/harvel-check
need iconv "$check"
cd "$work" || exit 1

text='MÜLLER, JOSÉ       Köln      Straße 12
LEFÈVRE, HÉLÈNE    Besançon  Rue Émile
GARCÍA, MARÍA      Málaga    Calle Año 3'
while IFS='|' read -r set expected; do
  case=$set
  printf '1,.dat,.xtr\r\n1,1,20,0,1,0,0\r\n' >"job-$set.fld"
  if [ "$set" = ASCII ]; then
    printf '%s\n' "$text" | iconv -f UTF-8 -t ASCII//TRANSLIT | sed 's/$/\r/' >"job-$set.dat"
  elif [ "$set" = CP037 ]; then
    # EBCDIC records of 40 bytes, no line ends.
    printf '%s\n' "$text" | iconv -f UTF-8 -t ASCII//TRANSLIT | while IFS= read -r line; do
      printf '%-40.40s' "$line"; done | iconv -f ASCII -t CP037 >"job-$set.dat"
  else
    printf '%s\n' "$text" | sed 's/$/\r/' | iconv -f UTF-8 -t "$set" >"job-$set.dat"
  fi
  report=$("$check" "job-$set" 2>&1)
  expect_match "the encoding named with its option" "$expected" "$report"
done <<'SETS'
ASCII|encoding: ASCII
UTF-8|encoding: UTF-8, 13 characters of more than one byte; harvel-batch reads it by characters \(--encoding utf-8
WINDOWS-1252|encoding: likely a Windows or ISO-8859 code page, from where its 13 bytes above 127 fall; harvel-batch --encoding cp1252 reads it
ISO-8859-15|harvel-batch --encoding cp1252 reads it
CP850|encoding: likely a DOS code page, .*harvel-batch --encoding cp850 reads it
CP037|encoding: likely EBCDIC, .*harvel-batch --encoding cp037 --record-length N \(N the bytes of a record\) reads it
SETS
unset case

summary
