#!/usr/bin/env bash
# Brennvik.exe under Wine: its menu, opened with Shift+F10 on the button, the
# Menu key and a right click on the window, takes back the copy made in the
# window once the question is answered «Да» (Enter), not when it is answered
# «Нет» (Esc); then says that nothing is left; and copies a run of three
# blocks, how many typed into its dialog, which refuses a count too large in
# a message. (The system menu, which the window manager here shows in place
# of Windows', is tested in the core tests of the native window.)
#   window-menu-under-wine.sh WINE BRENNVIK.EXE BRENNVIK-CLI.EXE MAKE-SAMPLE-INDEX FORM-PROBE
set -euo pipefail
wine=$1
program=$(realpath "$2")
cli=$(realpath "$3")
make_sample=$(realpath "$4")
probe=$(realpath "$5")
export WINEDEBUG=-all
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/brennvik-exe-windows.sh"

start_x_session
mkdir "$work/folder"
cd "$work/folder"
"$wine" "$make_sample" Anim.idx
cp Anim.idx "$work/original"
history_of() { "$wine" "$cli" history 2>/dev/null | tr -d '\r' || true; }

"$wine" "$program" &
x_session_pids+=($!)
main=$(wait_for_main)
activate "$main"
type_numbers_and_press 401 950
activate "$(wait_for_message)"
xdotool key Return
wait_until_only_main
cp Anim.idx "$work/copied"
cmp -s Anim.idx "$work/original" && fail "the window's copy was not made"

# Opens the menu with the keys given, chooses its item with $2 and answers
# the question, or closes the message, with $3.
choose() {
  activate "$main"
  eval "$1"
  sleep 0.8
  xdotool key --delay 150 $2
  activate "$(wait_for_message)"
  sleep 0.3
  xdotool key "$3"
}

choose "xdotool key shift+F10" "Up Return" Escape
wait_until_only_main
cmp -s Anim.idx "$work/copied" || fail "answered «Нет», and the file changed"
[[ $(history_of) == *"  window 401 950  950" ]] || fail "answered «Нет», and the history changed: $(history_of)"

choose "xdotool key Menu" "Up Return" Return
activate "$(wait_for_message)"
xdotool key Return
wait_until_only_main
cmp -s Anim.idx "$work/original" || fail "answered «Да», and the copy is not taken back"
[[ -z $(history_of) ]] || fail "the copy taken back is still listed: $(history_of)"

# Nothing left to take back: the item is greyed, so choosing it brings up
# nothing, and Esc closes the menu.
eval "$(xdotool getwindowgeometry --shell "$main")"
activate "$main"
xdotool mousemove $((X + 4)) $((Y + 4)) click 3
sleep 0.8
xdotool key --delay 150 Up Return
sleep 1
message_is_up && fail "a greyed item brought up a message"
xdotool key Escape
wait_until_only_main
cmp -s Anim.idx "$work/original" || fail "the file changed with nothing to take back"

# A run of blocks: the numbers typed into the fields, «Копировать несколько
# блоков…» chosen (the last but one item), 2000000 typed over the 1 its
# dialog offers, Enter: refused in a message, the dialog still asking; a
# text pasted that is no number, Enter: the dialog still asking; then 3,
# Enter: one change, recorded with its numbers.
activate "$main"
xdotool key --delay 80 Tab ctrl+a
xdotool type --delay 80 401
xdotool key --delay 80 Tab ctrl+a
xdotool type --delay 80 950
xdotool key --delay 80 Tab shift+F10
sleep 0.8
xdotool key --delay 150 Up Up Return
dialog=$(wait_for_titled 'Копировать несколько блоков')
activate "$dialog"
xdotool key --delay 80 ctrl+a
xdotool type --delay 80 2000000
xdotool key Return
activate "$(wait_for_message)"
xdotool key Return
activate "$dialog"
cmp -s Anim.idx "$work/original" || fail "a count too large changed the file"
# Pasted where digits alone can be typed: no count, the dialog asking on
# (its first digit taken for one was a run of one block).
"$wine" "$probe" clipboard '1 000' || fail "the clipboard could not be set"
xdotool key --delay 80 ctrl+a ctrl+v Return
xdotool key --delay 80 ctrl+a
xdotool type --delay 80 3
xdotool key Return
activate "$(wait_for_message)"
xdotool key Return
wait_until_only_main
[[ $("$wine" "$cli" status 950 952 953 2>/dev/null | tr -d '\r') == $'950 used\n952 used\n953 empty' ]] || fail "the run was not copied"
[[ $(history_of) == *"  window 401 950 --count 3  950-952" ]] || fail "the run's history: $(history_of)"
echo "Brennvik.exe under Wine: the menu, by Shift+F10, the Menu key and a right click, took the copy back once agreed, and copied a run of blocks"
