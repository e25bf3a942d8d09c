#!/bin/bash
# The launcher end to end at a real terminal: tmux panes of 80x24 on a
# private server. The job's names are observed through what the extractor
# opens (the output file it writes, or its "cannot be opened" report); the
# hand-over through the cursor column and a pending break; the safety of the
# hand-over through extractors that are missing, false or planted.
# Usage: launcher_terminal_test.sh <build-dir> [<source-dir>]
set -u

build=$(cd "$1" && pwd)
launcher=$build/FlagQuoted/launcher
[ -x "$launcher" ] && [ -x "$build/FlagQuoted/harvel" ] || { echo "not built: $launcher"; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed"; exit 1; }

work=$(mktemp -d /tmp/harvel-launcher-XXXXXX)
socket=harvel-launcher-$$-$RANDOM
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export TERM=${TERM:-xterm}
[ "$TERM" = dumb ] && export TERM=xterm

tmx new-session -d -s main -x 80 -y 24 'exec sleep 3600' || { echo "tmux cannot start"; exit 1; }
tmx set-option -g default-size 80x24 >/dev/null

failures=0
fail() {
  echo "FAIL [$1]: $2"
  [ -f "$work/$1.screen" ] && sed 's/^/    | /' "$work/$1.screen"
  failures=$((failures + 1))
}

# start NAME DIR PREFIX PROGRAM [ARG...]: in its own window, in DIR, prints
# PREFIX (no line end) and runs PROGRAM; its pid goes to NAME.pid, its exit
# status to NAME.rc; the window stays for the screen to be read.
start() {
  local name=$1 dir=$2 prefix=$3
  shift 3
  {
    printf 'cd %q || exit 1\n' "$dir"
    printf 'printf %%s %q\n' "$prefix"
    printf 'sh -c '\''echo $$ > "$0"; shift; exec "$@"'\'' %q x' "$work/$name.pid"
    printf ' %q' "$@"
    printf '\necho $? > %q; mv %q %q\nexec sleep 3600\n' \
      "$work/$name.rc.tmp" "$work/$name.rc.tmp" "$work/$name.rc"
  } > "$work/$name.run"
  tmx new-window -d -t main: -n "$name" "bash $(printf %q "$work/$name.run")"
}

# waitFor NAME TEXT: until TEXT is on the screen of NAME (10 s at most).
waitFor() {
  local i
  for ((i = 0; i < 100; i++)); do
    tmx capture-pane -p -t "main:$1" 2>/dev/null | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}

# finish NAME: waits for the program to end (10 s at most), keeps its screen
# in NAME.screen and prints its exit status.
finish() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ -f "$work/$1.rc" ] && break
    sleep 0.1
  done
  tmx capture-pane -p -t "main:$1" > "$work/$1.screen"
  tmx kill-window -t "main:$1"
  cat "$work/$1.rc" 2>/dev/null || echo "still running"
}

screenHas() { grep -qF -- "$2" "$work/$1.screen"; }

# A job folder with the whole job: two records of one line, one field.
newJob() {
  mkdir -p "$1"
  printf '1,.dat,.xtr\r\n1,1,3,0,1,0,0\r\n' > "$1/JOB.fld"
  printf 'abcdef\r\nxyz123\r\n' > "$1/JOB.dat"
}
jobOutput=$(printf 'abc\r\nxyz\r\n' | od -c)

# --- Command tails --------------------------------------------------------
# Each folder holds a definition file with no extensions in its header (so
# the handed-over data extension stands) and only the data file that the
# right names lead to. A run that ends with FINISHED and leaves the output
# file shows the extractor got exactly those names.
#   name | tail | base name | data file
tails=(
  'plain|JOB|JOB|JOB.dat'
  'extension|JOB.TXT|JOB|JOB.TXT'
  'first-dot|A.B.C|A|A.B.C'
  'leading-dot|.X|.X|.X.dat'
  'blanks|   JOB  |JOB  |JOB  .dat'
)
for row in "${tails[@]}"; do
  IFS='|' read -r name tail base data <<< "$row"
  dir=$work/tail-$name
  mkdir -p "$dir"
  printf '0\r\n' > "$dir/$base.fld"
  printf 'line\r\n' > "$dir/$data"
  start "$name" "$dir" '' "$launcher" "$tail"
  status=$(finish "$name")
  [ "$status" = 0 ] || fail "$name" "tail '$tail': exit status $status, expected 0"
  screenHas "$name" '   FINISHED...' || fail "$name" "tail '$tail': no FINISHED"
  [ -f "$dir/$base.xtr" ] || fail "$name" "tail '$tail': no output file '$base.xtr'"
  [ "$(ls -A "$dir" | wc -l)" = 3 ] || fail "$name" "tail '$tail': files $(ls -A "$dir" | tr '\n' ' ')"
done

# The base name as reported by the extractor when the job does not exist:
# leading blanks gone, trailing blanks kept.
start missing-job "$work" '' "$launcher" '   NOJOB  '
status=$(finish missing-job)
[ "$status" = 1 ] || fail missing-job "exit status $status, expected 1"
screenHas missing-job 'File NOJOB   cannot be opened' || fail missing-job "wrong report"

# No tail: the launcher asks, and the typed name is split the same way.
dir=$work/ask
mkdir -p "$dir"
printf '0\r\n' > "$dir/JOB.fld"
printf 'line\r\n' > "$dir/JOB.TXT"
start ask "$dir" '' "$launcher"
waitFor ask 'Enter filename ?' || fail ask "no prompt"
tmx send-keys -t main:ask 'JOB.TXT' Enter
status=$(finish ask)
[ "$status" = 0 ] || fail ask "exit status $status, expected 0"
[ -f "$dir/JOB.xtr" ] || fail ask "no output file JOB.xtr"
# The extractor goes on at the line below the typed name: nothing between.
[ "$(grep -A1 -F 'Enter filename ? JOB.TXT' "$work/ask.screen" | tail -1)" = '   FINISHED...' ] ||
  fail ask "FINISHED not on the line after the prompt"

# A typed name holding a byte 0 (an arrow key) cannot travel whole as an
# argument: the launcher refuses it rather than hand over a shorter name.
dir=$work/zero
newJob "$dir"
start zero "$dir" '' "$launcher"
waitFor zero 'Enter filename ?' || fail zero "no prompt"
tmx send-keys -t main:zero 'JOB' Up Enter
status=$(finish zero)
[ "$status" = 2 ] || fail zero "exit status $status, expected 2"
screenHas zero 'Error 64  at pgm-ctr: 201' || fail zero "no report of 64"
[ -f "$dir/JOB.xtr" ] && fail zero "the job JOB ran"

# --- The console across the hand-over -------------------------------------
# The extractor writes on at the launcher's column, and its wrap rule knows
# that column: at column 71, "File " and "NOPE" fit, " cannot be opened"
# does not and goes to the next line.
start column "$work" 'xyz' "$launcher" NOPE
status=$(finish column)
[ "$status" = 1 ] || fail column "exit status $status, expected 1"
screenHas column 'xyzFile NOPE cannot be opened' || fail column "report not at column 4"
x70=$(printf 'x%.0s' {1..70})
start wrap "$work" "$x70" "$launcher" NOPE
finish wrap > /dev/null
[ "$(head -2 "$work/wrap.screen")" = "${x70}File NOPE"$'\n'' cannot be opened' ] ||
  fail wrap "the extractor's wrap rule did not start at column 71"

# A break while the launcher waits for the name ends the extractor at once
# after Enter: no file is opened, nothing more is shown, status 130. Once
# from the break key, once as a signal from outside.
for how in key signal; do
  dir=$work/break-$how
  newJob "$dir"
  start "break-$how" "$dir" '' "$launcher"
  waitFor "break-$how" 'Enter filename ?' || fail "break-$how" "no prompt"
  if [ "$how" = key ]; then
    tmx send-keys -t "main:break-$how" 'C-\'
  else
    kill -INT "$(cat "$work/break-$how.pid")"
  fi
  tmx send-keys -t "main:break-$how" 'JOB'
  waitFor "break-$how" '? JOB' || fail "break-$how" "typing did not go on after the break"
  tmx send-keys -t "main:break-$how" Enter
  status=$(finish "break-$how")
  [ "$status" = 130 ] || fail "break-$how" "exit status $status, expected 130"
  [ -f "$dir/JOB.xtr" ] && fail "break-$how" "the extractor opened the output file"
  screenHas "break-$how" 'FINISHED' && fail "break-$how" "the job ran"
  screenHas "break-$how" 'cannot be opened' && fail "break-$how" "the extractor went on"
done

# --- Which extractor is started -------------------------------------------
# A launcher with no extractor beside it.
mkdir -p "$work/alone"
cp "$launcher" "$work/alone/launcher"
newJob "$work/alone-job"
start alone "$work/alone-job" '' "$work/alone/launcher" JOB
status=$(finish alone)
[ "$status" = 2 ] || fail alone "exit status $status, expected 2"
screenHas alone 'Error 53  at pgm-ctr: 201' || fail alone "no report of 53"

# A script named harvel beside the launcher is no extractor and never runs.
mkdir -p "$work/false"
cp "$launcher" "$work/false/launcher"
printf '#!/bin/sh\ntouch %q\n' "$work/false-ran" > "$work/false/harvel"
chmod 755 "$work/false/harvel"
start false "$work/alone-job" '' "$work/false/launcher" JOB
status=$(finish false)
[ "$status" = 2 ] || fail false "exit status $status, expected 2"
screenHas false 'Error 206  at pgm-ctr: 201' || fail false "no report of 206"
[ -e "$work/false-ran" ] && fail false "the script ran"

# An extractor that the system refuses to start (its program loader is
# missing): the launcher takes the console back and reports it.
mkdir -p "$work/unloadable"
cp "$launcher" "$work/unloadable/launcher"
cp "$build/FlagQuoted/harvel" "$work/unloadable/harvel"
loader=$(grep -obUa -m1 'ld-linux-x86-64\.so\.2' "$work/unloadable/harvel" | head -1 | cut -d: -f1)
if [ -n "$loader" ]; then
  printf 'X' | dd of="$work/unloadable/harvel" bs=1 seek=$((loader + 19)) conv=notrunc 2>/dev/null
  start unloadable "$work/alone-job" 'xyz' "$work/unloadable/launcher" JOB
  status=$(finish unloadable)
  [ "$status" = 2 ] || fail unloadable "exit status $status, expected 2"
  [ "$(head -2 "$work/unloadable.screen")" = $'xyz\nError 203  at pgm-ctr: 201' ] ||
    fail unloadable "no report of 203 on the line after the launcher's output"
else
  fail unloadable "the extractor names no program loader to break"
fi

# A harvel planted in the current folder and on the PATH does not run: the
# extractor beside the launcher does.
dir=$work/planted
newJob "$dir"
printf '#!/bin/sh\ntouch %q\n' "$work/planted-ran" > "$dir/harvel"
chmod 755 "$dir/harvel"
start planted "$dir" '' env "PATH=$dir:$PATH" "$launcher" JOB
status=$(finish planted)
[ "$status" = 0 ] || fail planted "exit status $status, expected 0"
[ -e "$work/planted-ran" ] && fail planted "the planted harvel ran"
[ "$(od -c < "$dir/JOB.xtr" 2>/dev/null)" = "$jobOutput" ] || fail planted "wrong output"

# A symbolic link to the launcher in another folder, called through the
# PATH, finds the extractor beside the real launcher.
mkdir -p "$work/bin"
ln -s "$launcher" "$work/bin/launcher"
dir=$work/linked
newJob "$dir"
start linked "$dir" '' env "PATH=$work/bin:$PATH" launcher JOB
status=$(finish linked)
[ "$status" = 0 ] || fail linked "exit status $status, expected 0"
[ "$(od -c < "$dir/JOB.xtr" 2>/dev/null)" = "$jobOutput" ] || fail linked "wrong output"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all launcher terminal checks passed"
