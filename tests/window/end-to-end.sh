#!/usr/bin/env bash
# Drives the built program in a real X server with a window manager, as a
# user would: keys typed into the window, messages closed with keys, and the
# file on disk checked afterwards.
#   end-to-end.sh BRENNVIK MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
make_sample=$(realpath "$2")

source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() {
  echo "FAIL: $*" >&2
  echo "windows on $DISPLAY:" >&2; xwininfo -root -tree 2>&1 | grep -E "^ +0x" | head -20 >&2
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do xprop -id "$id" WM_NAME >&2; done
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

start_x_session

mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx
cp Anim.idx "$work/original"

"$brennvik" 2>"$work/stderr" &
brennvik_pid=$!
x_session_pids+=($brennvik_pid)

wait_until_gone() {
  for _ in $(seq 200); do window_named "$1" >/dev/null || return 0; sleep 0.1; done
  fail "window $1 did not close"
}
file_is_held() { ! flock -n Anim.idx true; }
offset_blocks() { echo $(($1 - 200)); }

main=$(wait_for_window Brennvik)
activate "$main"

type_numbers_and_press 401 950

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
