# What the real-window suites share (sourced, with work set to the suite's folder): the
# verdicts, a display of their own with a window manager, and finding a window by its title.

failures=0
passes=0

# The window's title from the program's own version ("quorvel 0.65" gives "Quorvel V0.65"), and
# the same as an anchored pattern for xdotool and awk.
read_window_title() {
  window_title="Quorvel V$("$1" --version | cut -d' ' -f2)"
  title_pattern="^${window_title//./\\.}\$"
}
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
  passes=$((passes + 1))
}

# Starts Xvfb on a free display (it picks the number and tells it through a pipe) with a
# screen of $1 (WIDTHxHEIGHT), then the openbox window manager on it, and waits until openbox
# manages the screen. Sets and exports DISPLAY, HOME and the runtime folder (in $work), and
# sets server and manager to their process ids. Ends the suite when Xvfb does not start.
start_x_session() {
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 "$1x24" -nolisten tcp 2>"$work/xvfb.log")
  server=$!
  local number
  if ! read -r -t 20 number <&3; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  export DISPLAY=:$number
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  manager=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# Waits until the command given holds, looking every 0.05 s up to $1 times (600: 30 s, a bound
# no loaded machine reaches); false when it never did.
wait_until() {
  local times=$1
  shift
  for _ in $(seq "$times"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# Whether the active window is $1.
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Prints the X id of the first visible window whose title matches $1, looking every 0.05 s up
# to $2 times (600: 30 s); prints nothing when none appeared.
wait_for_window() {
  local found
  for _ in $(seq "${2:-600}"); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.05
  done
  return 1
}
