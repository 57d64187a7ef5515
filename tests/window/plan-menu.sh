#!/usr/bin/env bash
# The window's menu in a real X server, opened with Shift+F10 and the Menu
# key and chosen with the arrow keys: the free numbers of a file with known
# runs, copied with Ctrl+C; a plan chosen in the open-file dialog by typing
# its name, refused by «Нет» (Esc), made by «Да» (Enter) and taken back by
# the menu's undo; a plan refused at its third copy, which changes nothing
# and names its line; a run of three blocks copied from the menu.
#   plan-menu.sh BRENNVIK BRENNVIK-CLI MAKE-SAMPLE-INDEX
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
printf '401 950\n402 951 3\n' >plan.txt
printf '401 950\n402 951\n403 950\n' >refused.txt

"$brennvik" 2>/dev/null &
x_session_pids+=($!)
main=$(wait_for_window Brennvik)

# Opens the menu with the keys $1 and chooses an item with the keys $2.
choose() {
  activate "$main"
  xdotool key $1
  sleep 0.5
  xdotool key --delay 100 $2
}
# The text of the message up now, as Ctrl+C puts it on the clipboard: the
# lines between the title's and the buttons' rules.
message_text() {
  activate "$(wait_for_window brennvik)"
  : | xclip -selection clipboard
  xdotool key ctrl+c
  for _ in $(seq 50); do [[ -n $(xclip -selection clipboard -o 2>/dev/null) ]] && break; sleep 0.1; done
  xclip -selection clipboard -o | tr -d '\r' | awk '/^---/ {rule++; next} rule == 2'
}
# The open-file dialog, once it is up.
wait_for_dialog() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Применить план$' 2>/dev/null | head -1 | grep . && return 0
    sleep 0.1
  done
  fail "no open-file dialog"
}
# Answers the message up now with the key $1 and waits for it to go.
answer() {
  local message
  message=$(wait_for_window brennvik)
  activate "$message"
  xdotool key "$1"
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^brennvik$' 2>/dev/null | grep -qx "$message" || return 0
    sleep 0.1
  done
  fail "the message was left open"
}

# The sample's empty blocks from 900 on: one run to its end.
activate "$main"
xdotool key --delay 80 Tab Tab ctrl+a
xdotool type --delay 80 1000
# Nothing is recorded yet, so the undo item is greyed, and the arrow keys
# pass it by: the window's items from its last are the run's, the plan's,
# then the free numbers'.
choose shift+F10 "Up Up Up Return"
shown=$(message_text)
[[ $shown == $'Свободные номера с 1000:\n1000–1023 (24)\n\nСамый длинный свободный ряд: 900–1023 (124).' ]] ||
  fail "the free numbers: $shown"
answer Return

# Chooses «Применить план…» on a field, whose own items come first (the
# window's are its last four), and types the name $1 into the dialog. It
# is chosen with nothing recorded: the greyed undo item is passed by.
choose_plan() {
  choose Menu "Up Up Return"
  local dialog
  dialog=$(wait_for_dialog)
  activate "$dialog"
  xdotool type --delay 50 "$1"
  # Enter again while the name's completions, shown as it was typed, took
  # the first.
  for _ in 1 2 3; do
    xdotool key Return
    sleep 0.5
    xdotool search --onlyvisible --name '^Применить план$' 2>/dev/null | grep -qx "$dialog" || return 0
  done
  fail "the open-file dialog took no name"
}

choose_plan plan.txt
shown=$(message_text)
[[ $shown == "Применить план plan.txt?"$'\n\n'"Файл: $work/folder/Anim.idx"$'\nКопирований: 2, блоков: 4.\nстрока 1: блок 401 на 950\nстрока 2: блоки 402–404 на 951–953' ]] ||
  fail "the question: $shown"
answer Escape
cmp -s Anim.idx "$work/original" || fail "answered «Нет», and the file changed"

choose_plan plan.txt
answer Return
[[ $(message_text) == "Усё!" ]] || fail "the plan made said: $(message_text)"
answer Return
[[ $("$cli" status 950 953 954) == $'950 used\n953 used\n954 empty' ]] || fail "the plan was not made"
[[ $("$cli" history 2>/dev/null) == *"  apply $work/folder/plan.txt  2 copies, 4 blocks" ]] || fail "the history: $("$cli" history)"

choose shift+F10 "Up Return"
answer Return
answer Return
cmp -s Anim.idx "$work/original" || fail "the plan was not taken back"

choose_plan refused.txt
shown=$(message_text)
[[ $shown == $'refused.txt:3: Новый блок 950 используется! (его заполняет строка 1)\n\nНичего не изменено.' ]] ||
  fail "the refusal: $shown"
answer Return
cmp -s Anim.idx "$work/original" || fail "the refused plan changed the file"
[[ -z $("$cli" history 2>/dev/null) ]] || fail "the refused plan is in the history"

# A run of blocks, in a window started anew (the focus on its button): the
# numbers typed into the fields, the item chosen from the button's menu (the
# greyed undo passed by), how many typed into its dialog, Enter: one change,
# recorded with its numbers.
activate "$main"
xdotool key alt+F4
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Brennvik$' >/dev/null 2>&1 || break; sleep 0.1; done
"$brennvik" 2>/dev/null &
x_session_pids+=($!)
main=$(wait_for_window Brennvik)
activate "$main"
xdotool key --delay 80 Tab ctrl+a
xdotool type --delay 80 401
xdotool key --delay 80 Tab ctrl+a
xdotool type --delay 80 950
xdotool key --delay 80 Tab
choose shift+F10 "Up Return"
activate "$(wait_for_titled 'Копировать несколько блоков')"
xdotool key --delay 80 ctrl+a
xdotool type --delay 80 3
xdotool key Return
[[ $(message_text) == "Усё!" ]] || fail "the run copied said: $(message_text)"
answer Return
[[ $("$cli" status 950 952 953) == $'950 used\n952 used\n953 empty' ]] || fail "the run was not copied"
[[ $("$cli" history 2>/dev/null) == *"  window 401 950 --count 3  950-952" ]] || fail "the history: $("$cli" history)"
echo "the window's menu showed the free numbers, made a plan chosen in its dialog once agreed, and copied a run of blocks"
