#!/usr/bin/env bash
# Drives the built program in a real X server with a window manager, as a
# user would: keys typed into the window, messages closed with keys, and the
# file on disk checked afterwards.
#   end-to-end.sh BRENNVIK MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
make_sample=$(realpath "$2")

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "windows on $DISPLAY:" >&2; xwininfo -root -tree 2>&1 | grep -E "^ +0x" | head -20 >&2
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do xprop -id "$id" WM_NAME >&2; done
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

# A display of its own, chosen by the server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# A window mapped while the window manager is still starting may never be
# managed; start the program only once it has announced itself.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx
cp Anim.idx "$work/original"

"$brennvik" 2>"$work/stderr" &
brennvik_pid=$!
pids+=($brennvik_pid)

# Exact-caption lookup: xdotool matches names without regard to case, and
# the window ("Brennvik") and its messages ("brennvik") differ only in that.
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
wait_until_gone() {
  for _ in $(seq 200); do window_named "$1" >/dev/null || return 0; sleep 0.1; done
  fail "window $1 did not close"
}
file_is_held() { ! flock -n Anim.idx true; }
offset_blocks() { echo $(($1 - 200)); }

# Keys go to the window that has the input focus; wait until that is ours.
activate() {
  for _ in $(seq 200); do
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && { sleep 0.2; return 0; }
    sleep 0.1
  done
  fail "window $1 never took the focus"
}

main=$(wait_for_window Brennvik)
activate "$main"

# Focus starts on the button: Tab to the source field, then the new one,
# then back to the button.
xdotool key --delay 50 Tab ctrl+a
xdotool type --delay 50 401
xdotool key --delay 50 Tab ctrl+a
xdotool type --delay 50 950
xdotool key --delay 50 Tab Return

# "Усё!": the file is free while it is up, and block 950 is block 401.
message=$(wait_for_window brennvik)
file_is_held && fail "the file is still held while the copy's message is up"
activate "$message"
xdotool key Return
wait_until_gone brennvik
cp "$work/original" "$work/expected"
dd if="$work/original" of="$work/expected" bs=2100 skip="$(offset_blocks 401)" \
   seek="$(offset_blocks 950)" count=1 conv=notrunc status=none
cmp Anim.idx "$work/expected" || fail "the file is not the original with block 401 copied to 950"

# The same again is refused ("Новый блок используется!"): the file is held
# while the message is up and nothing changes.
activate "$main"
xdotool key Return
message=$(wait_for_window brennvik)
file_is_held || fail "the file is not held while a refusal is up"
activate "$message"
xdotool key Escape
wait_until_gone brennvik
file_is_held && fail "the file is still held after the refusal was closed"
cmp Anim.idx "$work/expected" || fail "a refused copy changed the file"

# Closing the window ends the program.
activate "$main"
xdotool key alt+F4
for _ in $(seq 50); do kill -0 "$brennvik_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$brennvik_pid" 2>/dev/null && fail "the program did not end with its window"
echo "end-to-end: copy made and refusal shown; file checked"
