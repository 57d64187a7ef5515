#!/usr/bin/env bash
# The window closed through the window manager while it works, in a real X
# server with openbox: Alt+F4, and a click on the title bar's ×. The
# program is stopped at the copy's first write until the window manager
# has asked for the close; then «Усё!» comes, the window waits until it is
# answered, closes, and the program ends with the copy whole.
#   close-during-work.sh BRENNVIK BRENNVIK-CLI MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
cli=$(realpath "$2")
make_sample=$(realpath "$3")
if ! strace -o /dev/null /bin/true 2>/dev/null; then
  echo "SKIPPED: strace cannot trace a program here"
  exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
# A program left stopped would take no end but SIGKILL.
program=
fail() {
  echo "FAIL: $*" >&2
  cat "$work/stderr" >&2 2>/dev/null || true
  [[ -z $program ]] || kill -KILL "$program" 2>/dev/null || true
  exit 1
}

# Clicks the rightmost button of the title bar above window $1: openbox
# makes each button a window of its own, square, in the frame's title.
click_close_button() {
  local frame top
  frame=$(xwininfo -tree -id "$1" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  top=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  read -r x y size < <(xwininfo -tree -id "$frame" |
    sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]*  +\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p' |
    awk -v top="$top" '$1 == $2 && $1 >= 8 && $4 < top && $3 > best { best = $3; line = $3 " " $4 " " $1 }
                       END { print line }')
  [[ -n ${size:-} ]] || fail "no button on the title bar"
  xdotool mousemove $((x + size / 2)) $((y + size / 2)) click 1
}

# Returns once openbox has handled what it was sent before: it answers a
# change of the number of desktops after them, in turn.
openbox_caught_up() {
  local count
  count=$(($(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //') + 1))
  xdotool set_num_desktops "$count"
  for _ in $(seq 100); do
    [[ $(xprop -root _NET_NUMBER_OF_DESKTOPS) == *"= $count" ]] && return 0
    sleep 0.1
  done
  fail "the window manager did not answer"
}

start_x_session
for way in "xdotool key alt+F4" "click_close_button \$main"; do
  rm -rf "$work/folder"
  mkdir "$work/folder"
  cd "$work/folder"
  "$make_sample" Anim.idx
  cp Anim.idx "$work/expected"
  dd if=Anim.idx of="$work/expected" bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none

  # The whole program stops at its first write (of the copy's record).
  strace -f -o "$work/trace" -e trace=pwrite64 -e inject=pwrite64:signal=STOP:when=1 "$brennvik" 2>"$work/stderr" &
  tracer=$!
  x_session_pids+=($tracer)
  main=$(wait_for_window Brennvik)
  activate "$main"
  program=$(pgrep -P "$tracer")
  type_numbers_and_press 401 950
  # strace pads the number of each line's process to a width.
  stopped="^$program +--- stopped by SIGSTOP"
  for _ in $(seq 300); do grep -qE "$stopped" "$work/trace" && break; sleep 0.1; done
  grep -qE "$stopped" "$work/trace" || fail "the copy did not reach its first write"
  [[ -e Anim.idx-history ]] || fail "the program stopped before the copy's first write"

  eval "$way"
  openbox_caught_up
  kill -CONT "$program"

  message=$(wait_for_window brennvik)
  window_named Brennvik >/dev/null || fail "$way: the window closed before the work's message was answered"
  activate "$message"
  xdotool key Return
  for _ in $(seq 200); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program" 2>/dev/null && fail "$way: the program went on after the work, its window $(window_named Brennvik >/dev/null && echo open || echo closed)"
  wait "$tracer" || fail "$way: the program ended with status $?"
  program=
  cmp Anim.idx "$work/expected" || fail "$way: the file is not the original with block 401 copied to 950"
  [[ $("$cli" history) == *"window 401 950  950" ]] || fail "$way: the history does not list the copy"
done
echo "closed through the window manager during the work: after its message, the copy whole"
