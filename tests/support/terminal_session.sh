# Terminal sessions for the shell tests: one tmux session per case on a
# private server, each an interactive shell (job control on) in $WORK/job.
# Source it after setting SOURCE; it sets WORK (removed at the end), counts
# failures and gives:
#   shell NAME [WxH]      starts the case's shell and waits for its prompt
#   type TEXT             types TEXT and Enter in the current case
#   keys KEY...           tmux keys to the current case
#   screen                the current case's visible screen
#   cursor                its cursor as "column,row" from 0
#   waitScreen RE [T]     until the screen matches RE (T tenths, default 200)
#   waitFile FILE [T]     until FILE exists
#   fail TEXT             counts a failure of the current case
#   summary               prints the outcome; its status is the test's
WORK=$(mktemp -d)
SOCKET=harvel-session-$$-$RANDOM
failures=0
cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }

fail() {
  echo "FAIL [$case]: $*"
  failures=$((failures + 1))
}

shell() {
  case=$1
  local size=${2:-80x24}
  T new-session -d -s "$case" -x "${size%x*}" -y "${size#*x}" \
    "cd $WORK/job && env PS1='$ ' TERM=xterm bash --norc --noprofile -i"
  waitScreen '^\$ ?$' >/dev/null
}
type() { T send-keys -t "$case" -l "$1"; T send-keys -t "$case" Enter; }
screen() { T capture-pane -p -t "$case"; }

waitScreen() {  # extended regular expression, [tenths of a second]
  local i
  for ((i = 0; i < ${2:-200}; i++)); do
    screen | grep -qE -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed /$1/"
  screen | sed 's/^/  | /'
  return 1
}

waitFile() {
  local i
  for ((i = 0; i < ${2:-200}; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 never appeared"
  screen | sed 's/^/  | /'
  return 1
}

keys() { T send-keys -t "$case" "$@"; }
cursor() { T display -p -t "$case" '#{cursor_x},#{cursor_y}'; }

summary() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    return 1
  fi
  echo "all passed"
}

mkdir -p "$WORK/job"
T start-server
