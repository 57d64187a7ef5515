#!/usr/bin/env bash
# The window's menu in a real X server, opened as a user opens it: Shift+F10
# on the button, the Menu key on a field, a right click on the window. Its
# item takes back the copy made in the window once the question is answered
# yes (Enter), not when it is answered no (Esc); then, nothing being left
# to take back, it is greyed.
#   undo-menu.sh BRENNVIK BRENNVIK-CLI MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
cli=$(realpath "$2")
make_sample=$(realpath "$3")

source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x_session
mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx
cp Anim.idx "$work/original"

"$brennvik" 2>/dev/null &
x_session_pids+=($!)
main=$(wait_for_window Brennvik)
activate "$main"
type_numbers_and_press 401 950
activate "$(wait_for_window brennvik)"
xdotool key Return
[[ $("$cli" status 950) == "950 used" ]] || fail "the window's copy was not made"
cp Anim.idx "$work/copied"

# Opens the menu with the keys given (the focus on the button), chooses its
# last item and answers the question, or closes the message, with $2.
choose_undo() {
  activate "$main"
  eval "$1"
  sleep 0.5
  xdotool key Up Return
  activate "$(wait_for_window brennvik)"
  xdotool key "$2"
  for _ in $(seq 50); do window_named brennvik >/dev/null || return 0; sleep 0.1; done
}

choose_undo "xdotool key shift+F10" Escape
cmp -s Anim.idx "$work/copied" || fail "answered no, and the file changed"
[[ $("$cli" history 2>/dev/null) == *"window 401 950  950" ]] || fail "answered no, and the history changed"

choose_undo "xdotool key Tab Menu" Return
activate "$(wait_for_window brennvik)"
xdotool key Return
cmp -s Anim.idx "$work/original" || fail "answered yes, and the copy is not taken back"
[[ -z $("$cli" history 2>/dev/null) ]] || fail "the copy taken back is still listed"

# A right click on the window, away from its controls: nothing to take
# back, so the item is greyed and cannot be chosen; Esc closes the menu.
geometry=$(xdotool getwindowgeometry --shell "$main")
eval "$geometry"
activate "$main"
xdotool mousemove $((X + 5)) $((Y + 5)) click 3
sleep 0.5
xdotool key Escape
sleep 0.5
window_named brennvik >/dev/null && fail "a message came up with nothing to take back"
cmp -s Anim.idx "$work/original" || fail "the file changed with nothing to take back"
echo "the window's menu took the copy back once agreed"
