# A pseudo-terminal of 80x24 driven through tmux, for the terminal tests.
# Source it, then: term_start; term_run "<command>"; term_wait "<text>";
# term_screen; term_cursor; term_keys <tmux keys...>; term_stop (also on EXIT).
# Each test gets a private tmux server, so tests can run side by side.

TERM_SOCKET="harvel-test-$$-$RANDOM"
term() { tmux -L "$TERM_SOCKET" "$@"; }

term_start() {  # [width] [height]
  term kill-server 2>/dev/null
  term -f /dev/null new-session -d -x "${1:-80}" -y "${2:-24}" "env PS1='$ ' TERM=xterm bash --norc --noprofile"
  term set-option -g status off >/dev/null
  term_wait '$' || return 1
}

term_stop() { term kill-server 2>/dev/null; }

# The visible screen, one line per row.
term_screen() { term capture-pane -p; }

# Cursor as "column row", both from 1.
term_cursor() { term display-message -p '#{e|+:#{cursor_x},1} #{e|+:#{cursor_y},1}'; }

term_keys() { term send-keys "$@"; }

# Types a shell command line and Enter.
term_run() { term send-keys -l "$1"; term send-keys Enter; }

# Waits up to 10 s until the screen holds the text (a fixed string).
term_wait() {
  local deadline=$((SECONDS + 10))
  while [ $SECONDS -lt $deadline ]; do
    term_screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "timed out waiting for [$1]; screen:"
  term_screen
  return 1
}

# Waits for a line "status=<n>", as printed by `...; echo status=$?`, and
# prints n.
term_wait_status() {
  local deadline=$((SECONDS + 20)) line
  while [ $SECONDS -lt $deadline ]; do
    line=$(term_screen | grep -E '^status=[0-9]+$' | tail -n 1)
    [ -n "$line" ] && { echo "${line#status=}"; return 0; }
    sleep 0.05
  done
  echo "timed out waiting for the exit status; screen:" >&2
  term_screen >&2
  return 1
}

# Clears the terminal between steps of a test and waits for the fresh prompt
# at the top.
term_clear() {
  term_run "clear"
  local deadline=$((SECONDS + 10))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(term_cursor)" = "3 1" ] && [ "$(term_screen | head -n 1)" = '$' ] && break
    sleep 0.05
  done
  term clear-history
}
