# Real pseudo-terminals for the terminal tests, driven through tmux: each
# test file has a private tmux server, and each case a session of its own,
# named after it, whose one pane runs one program from start to end. Source
# it after checks.sh, with $work set to the test's scratch folder (the
# server ends with the test when start_test made the folder; else call
# term_stop at the end).
#
#   term_open CASE SIZE DIR PRE POST PROGRAM [ARG...]
#       opens the case's session of SIZE (columns x lines), in DIR: the
#       terminal's settings are taken, PRE is printed (a printf format),
#       PROGRAM runs, the settings are taken again, POST is printed. The
#       program's pid goes to $work/CASE.pid, its exit status to
#       $work/CASE.rc; the pane then stays as it is until the test ends.
#       CASE becomes the current case of the functions below.
#   screen; line N; cursor        the pane's text, one of its lines (from 1),
#                                 the cursor as "x,y" (from 0)
#   keys KEY...; text TEXT        tmux keys; a text typed as it is
#   waitScreen ERE                waits (10 s) until the screen matches; a
#                                 failure when it never does
#   endStatus                     waits (10 s) for the end; its exit status,
#                                 or "still running"
#   expectEnd STATUS              the end with that status and the terminal's
#                                 settings given back
#   expectLine N TEXT; expectCursor X,Y
#
#   term_shell CASE SIZE DIR
#       opens the case's session running an interactive shell (job control
#       on, the prompt "$ ") in DIR and waits for its prompt, for what only
#       a shell at a terminal does: background jobs, fg, typing ahead.
#   typeLine TEXT                 types TEXT and Enter
#   waitFile FILE [SECONDS]       waits (10 s) until FILE exists; a failure
#                                 when it never does
command -v tmux >/dev/null || { echo "tmux is needed"; exit 1; }
export TERM=${TERM:-xterm}
[ "$TERM" = dumb ] && export TERM=xterm

term_socket=harvel-test-$$-$RANDOM
printf 'set -g history-limit 0\nset -g status off\n' >"$work/tmux.conf"
T() { tmux -L "$term_socket" -f "$work/tmux.conf" "$@"; }
term_stop() { T kill-server 2>/dev/null; }

# The pane runs this for each case.
cat >"$work/term_case.sh" <<'RUN'
case=$1 dir=$2 pre=$3 post=$4 state=$5
shift 5
cd "$dir" || exit 1
stty -g >"$state/$case.before"
printf "$pre"
sh -c 'echo $$ >"$0"; exec "$@"' "$state/$case.pid" "$@"
rc=$?
stty -g >"$state/$case.after"
printf "$post"
echo "$rc" >"$state/$case.rc.part" && mv "$state/$case.rc.part" "$state/$case.rc"
exec sleep 600
RUN

T start-server
declare -F at_exit >/dev/null && at_exit term_stop

term_open() {
  case=$1
  local size=$2 dir=$3 pre=$4 post=$5
  shift 5
  rm -f "$work/$case".{before,after,pid,rc}
  T new-session -d -s "$case" -x "${size%x*}" -y "${size#*x}" \
    "bash $(printf '%q ' "$work/term_case.sh" "$case" "$dir" "$pre" "$post" "$work" "$@")"
}

term_shell() {
  case=$1
  local size=$2 dir=$3
  T new-session -d -s "$case" -x "${size%x*}" -y "${size#*x}" \
    "cd $(printf %q "$dir") && env PS1='$ ' bash --norc --noprofile -i"
  waitScreen '^\$ ?$'
}

typeLine() { text "$1"; keys Enter; }

waitFile() {
  for _ in $(seq $((${2:-10} * 20))); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  fail "$1 never appeared"
  return 1
}

screen() { T capture-pane -p -t "=$case:"; }
line() { screen | sed -n "${1}p"; }
cursor() { T display -p -t "=$case:" '#{cursor_x},#{cursor_y}'; }
keys() { T send-keys -t "=$case:" "$@"; }
text() { T send-keys -t "=$case:" -l "$1"; }

fail_detail() {
  # The screen down to its last line that is not blank.
  [ -n "${case:-}" ] && T has-session -t "=$case" 2>/dev/null &&
    screen | awk '{ kept[NR] = $0 } /[^ ]/ { last = NR } END { for (i = 1; i <= last; i++) print "    | " kept[i] }'
  return 0
}

waitScreen() {
  local pattern=$1
  for _ in $(seq 200); do
    screen | grep -qE -- "$pattern" && return 0
    sleep 0.05
  done
  fail "the screen never showed /$pattern/"
  return 1
}

endStatus() {
  for _ in $(seq 200); do
    [ -f "$work/$case.rc" ] && break
    sleep 0.05
  done
  cat "$work/$case.rc" 2>/dev/null || echo "still running"
}

expectEnd() {
  local status
  status=$(endStatus)
  if [ "$status" = "still running" ]; then
    fail "did not end"
    return
  fi
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
  cmp -s "$work/$case.before" "$work/$case.after" ||
    fail "terminal settings not restored: $(cat "$work/$case.before") / $(cat "$work/$case.after")"
}

expectLine() {
  local got
  got=$(line "$1")
  [ "$got" = "$2" ] || fail "line $1 is [$got], expected [$2]"
}

expectCursor() {
  local got
  got=$(cursor)
  [ "$got" = "$1" ] || fail "cursor at $got (x,y from 0), expected $1"
}
