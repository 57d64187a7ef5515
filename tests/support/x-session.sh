# Sourced by the window tests: a private X server with a window manager, and
# helpers to drive windows with keys. The caller defines fail(); sourcing
# makes the scratch folder `work` and arranges for everything started in the
# session (add a program's pid to x_session_pids) and the folder to go when
# the script ends.

work=$(mktemp -d)
x_session_pids=()
end_x_session() {
  for pid in "${x_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap end_x_session EXIT

# Starts Xvfb on a display it chooses and openbox on it; exports DISPLAY.
start_x_session() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  x_session_pids+=($!)
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
  # A window mapped while the window manager is still starting may never be
  # managed; the program starts only once it has announced itself. Two
  # sessions starting at once can make one window manager give up: it is
  # started again then.
  for _ in 1 2 3; do
    openbox --sm-disable >/dev/null 2>&1 &
    x_session_pids+=($!)
    for _ in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      sleep 0.1
    done
  done
  fail "the window manager did not start"
}

# The visible window captioned exactly $1. xdotool matches names without
# regard to case, and a window ("Brennvik") and its messages ("brennvik")
# may differ only in that.
window_named() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [[ $(xprop -id "$id" WM_NAME) == "WM_NAME(STRING) = \"$1\"" ]] && { echo "$id"; return 0; }
  done
  return 1
}
# Generous waits: a loaded machine may take seconds to map a window.
wait_for_window() {
  for _ in $(seq 200); do window_named "$1" && return 0; sleep 0.1; done
  fail "no window named $1"
}

# The window titled $1, once it is up, whatever the script of its title
# (a dialog's, say, which window_named does not read).
wait_for_titled() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window titled $1"
}

# Keys go to the window that has the input focus; waits until that is $1.
activate() {
  for _ in $(seq 200); do
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && { sleep 0.2; return 0; }
    sleep 0.1
  done
  fail "window $1 never took the focus"
}

# Types the source and new numbers into the fields and presses the button:
# the focus starts on the button, Tab goes to the source field, the new
# field and back to the button.
type_numbers_and_press() {
  xdotool key --delay 80 Tab ctrl+a
  xdotool type --delay 80 "$1"
  xdotool key --delay 80 Tab ctrl+a
  xdotool type --delay 80 "$2"
  xdotool key --delay 80 Tab Return
}

# In the Qt window ("Brennvik"): copies block $1 onto $2 with keys, closes
# the message ("brennvik") with Enter, then the window with Alt+F4.
copy_with_keys_and_close() {
  local main message
  main=$(wait_for_window Brennvik)
  activate "$main"
  type_numbers_and_press "$1" "$2"
  message=$(wait_for_window brennvik)
  activate "$message"
  xdotool key Return
  activate "$main"
  xdotool key alt+F4
}
