#!/usr/bin/env bash
# The console as a Linux user meets it at a real terminal (tmux, an
# interactive shell per case): a tall window, a fresh line for the shell at
# every end, Ctrl+C during a run, keys typed before the program started,
# Alt+letter, suspend and continue, and the signals that end a program.
# Usage: console_session_test.sh BUILD SOURCE
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROBE=$BUILD/tests/console_probe
HARVEL=$BUILD/FlagQuoted/harvel
LAUNCHER=$BUILD/FlagQuoted/launcher
[ -x "$PROBE" ] && [ -x "$HARVEL" ] || { echo "not built: $PROBE"; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed"; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d)
. "$SOURCE/tests/support/checks.sh"
. "$SOURCE/tests/support/tmux.sh"
trap 'term_stop; rm -rf "$work"' EXIT
mkdir -p "$work/job"

cp "$SOURCE/examples/staff.fld" "$SOURCE/examples/staff.dat" "$work/job/"
expected=$SOURCE/examples/expected/staff.FlagQuoted.xtr

# probe NAME STEPS...: runs the console probe as a job of the case's shell,
# with the terminal settings before and after, then "status=N". An
# interactive shell puts back the settings of a job that a signal killed, so
# probeInScript runs it from a script instead, where nothing does.
probe() {
  local name=$1
  shift
  typeLine "clear; stty -g > ../$name.before; $PROBE pid:../$name.pid $*; echo status=\$?; stty -g > ../$name.after"
}
probeInScript() {
  local name=$1
  shift
  typeLine "clear; bash -c 'stty -g > ../$name.before; $PROBE pid:../$name.pid $*; echo status=\$?; stty -g > ../$name.after'"
}
# expectEnd NAME STATUS: the run ended with STATUS, settings restored.
expectEnd() {
  waitFile "$work/$1.after" || return
  screen | grep -q "^status=$2\$" || fail "ended with $(screen | grep '^status='), expected $2"
  cmp -s "$work/$1.before" "$work/$1.after" || fail "terminal settings not restored"
}
pidOf() { waitFile "$work/$1.pid" && cat "$work/$1.pid"; }
item() { screen | grep '^item=' ; }

# --- A terminal taller than 24 lines: the program goes on where the shell
# left the cursor, and text scrolls at the real bottom.
term_shell tall 80x50 "$work/job"
typeLine "clear; seq 39; $PROBE print:X line-end print:Y line-end; seq 15; echo done"
waitScreen '^done$' && {
  want=$( (seq 9 39; echo X; echo Y; seq 15; echo done; echo '$') )
  got=$(screen | sed 's/ *$//')
  [ "$got" = "$want" ] || fail "screen [$(echo "$got" | tr '\n' '|')]"
}

# --- Every end leaves the shell a fresh line.
term_shell ends 80x24 "$work/job"
for end in fail:53:218 finish signal; do
  steps="print:abc"
  case $end in
    fail:*) steps="$steps $end" ;;
    signal) steps="pid:../ends.pid print:abc wait:20000" ;;
  esac
  rm -f "$work/ends.pid"
  typeLine "clear; $PROBE $steps; echo next"
  [ $end = signal ] && kill -TERM "$(pidOf ends)"
  waitScreen '^next$' || continue
  report=""
  [ $end = finish ] || [ $end = signal ] || report="Error 53  at pgm-ctr: 218 |"
  want="abc|${report% |}${report:+|}next|\$|"
  for _ in $(seq 50); do  # until the shell's prompt is back
    got=$(screen | grep -v '^$' | sed 's/ *$//' | tr '\n' '|')
    [ "$got" = "$want" ] && break
    sleep 0.1
  done
  [ "$got" = "$want" ] || fail "$end: screen [$got], expected [$want]"
done

# --- Ctrl+C ends a run within a fraction of a second, status 130; while the
# line is typed it stays a key.
term_shell ctrlC 80x24 "$work/job"
probe ctrlC ask show wait:20000 print:after
waitScreen '^Enter filename \?' && {
  text "a"
  keys C-c
  text "b"
  keys Enter
  waitScreen '^item=' && {
    [ "$(item)" = 'item=[a\x03b]' ] || fail "typed line [$(item)]"
    keys C-c
    expectEnd ctrlC 130
    screen | grep -q after && fail "the run went on after Ctrl+C"
  }
}

# --- Keys typed before the program took the terminal: their Enter ends the
# line.
term_shell typedAhead 80x24 "$work/job"
typeLine "clear; sleep 1; $PROBE ask show; echo status=\$?"
typeLine "staff"
waitScreen '^status=' && {
  [ "$(item)" = 'item=[staff]' ] || fail "typed ahead: [$(item)]"
}

# --- Alt+x is one key without a character code, not Esc and x.
term_shell alt 80x24 "$work/job"
probe alt ask show
waitScreen '^Enter filename \?' && {
  text "ab"
  keys M-x
  text "c"
  keys Enter
  expectEnd alt 0
  [ "$(item)" = 'item=[ab\x00c]' ] || fail "Alt+x gave [$(item)]"
}

# --- Stopped from outside and continued with fg: the line editor works.
for signal in TSTP STOP; do
  term_shell "stop$signal" 80x24 "$work/job"
  typeLine "clear; stty -g > ../stop$signal.before; $PROBE pid:../stop$signal.pid ask show"
  waitScreen '^Enter filename \?' || continue
  text "ab"
  waitScreen '\? ab$' || continue
  kill -"$signal" "$(pidOf "stop$signal")"
  waitScreen 'Stopped' || continue
  typeLine "fg; echo status=\$?; stty -g > ../stop$signal.after"
  sleep 0.5
  text "cd"
  keys Enter
  expectEnd "stop$signal" 0
  [ "$(item)" = 'item=[abcd]' ] || fail "after fg the line was [$(item)]"
done

# --- Signals that end a program end it as SIGTERM does: settings restored,
# status 128 + signal.
term_shell signals 80x24 "$work/job"
for signal in QUIT USR1 USR2 ALRM VTALRM PROF XCPU; do
  rm -f "$work/signals.pid" "$work/signals.after"
  probeInScript signals ask
  waitScreen '^Enter filename \?' || continue
  kill -"$signal" "$(pidOf signals)"
  expectEnd signals $((128 + $(kill -l "$signal")))
done

# A signal ignored when the program started stays ignored.
case=ignored
out=$( (trap '' USR1 HUP; "$PROBE" pid:"$work/ignored.pid" wait:1500 print:done </dev/null 2>&1) &
  waitFile "$work/ignored.pid" && kill -USR1 "$(cat "$work/ignored.pid")" && kill -HUP "$(cat "$work/ignored.pid")"
  wait)
[ "$out" = "done" ] || fail "an ignored signal ended the program: [$out]"

# --- A write beyond the file size limit is the failure report of code 61.
case=fileSize
seq -f '%08.0f' 20000 | sed 's/$/\r/' > "$work/job/big.dat"
printf '1,.dat,.xtr\r\n1,1,8,0,1,0,0\r\n' > "$work/job/big.fld"
out=$(cd "$work/job" && ulimit -f 4 && "$HARVEL" .dat .xtr .fld big </dev/null 2>&1)
status=$?
[ $status = 2 ] && [[ "$out" =~ ^Error\ 61\ \ at\ pgm-ctr:\ [0-9]+\ $ ]] ||
  fail "status $status, console [$out]"

# --- Closed standard streams: no file of the job takes their place.
case=closedStreams
(cd "$work/job" && "$LAUNCHER" staff <&- >&- 2>&-)
cmp -s "$work/job/staff.xtr" "$expected" || fail "output [$(tail -c 40 "$work/job/staff.xtr" | cat -A)]"

# An output that is the console's own stream is refused.
case=outputIsConsole
printf '1,.dat,.out\r\n1,1,3,0,1,0,0\r\n' > "$work/job/self.fld"
printf 'abc\r\n' > "$work/job/self.dat"
ln -sf /dev/stdout "$work/job/self.out"
(cd "$work/job" && "$HARVEL" .dat .xtr .fld self </dev/null > "$work/self.log" 2>&1)
status=$?
[ $status = 1 ] && [ "$(cat "$work/self.log")" = "File self cannot be opened" ] ||
  fail "status $status, log [$(cat -A "$work/self.log")]"

summary
