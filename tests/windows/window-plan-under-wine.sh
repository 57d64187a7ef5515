#!/usr/bin/env bash
# Brennvik.exe under Wine: its menu, opened with Shift+F10 on the button and
# chosen with the arrow keys, shows the free numbers of a file with known
# runs; a plan chosen in the system's open-file dialog by typing its name
# is refused by «Нет» (Esc), made by «Да» (Enter) and taken back by the
# menu's undo; a plan refused at its third copy changes nothing and names
# its line; and a plan handed to the program starts it on the Anim.idx
# beside the plan, offered at once. Each question names the Anim.idx it
# would change, and every box is owned by the window.
#   window-plan-under-wine.sh WINE BRENNVIK.EXE BRENNVIK-CLI.EXE MAKE-SAMPLE-INDEX FORM-PROBE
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
printf '401 950\r\n402 951 3\r\n' >plan.txt
printf '401 950\n402 951\n403 950\n' >refused.txt
status_of() { "$wine" "$cli" status "$@" 2>&1 | tr -d '\r' || true; }
history_of() { "$wine" "$cli" history 2>/dev/null | tr -d '\r' || true; }

# The text of the message up now, once it is up.
message_text() {
  local text
  wait_for_message >/dev/null
  for _ in $(seq 50); do
    text=$("$wine" "$probe" message Brennvik 2>/dev/null | tr -d '\r') && [[ -n $text ]] && break
    sleep 0.1
  done
  echo "$text"
}
# The owner and the buttons of the message up now.
box_of() { "$wine" "$probe" box Brennvik 2>/dev/null | tr -d '\r'; }
# Answers the message up now with the key $1.
answer() {
  activate "$(wait_for_message)"
  sleep 0.3
  xdotool key "$1"
  sleep 0.5
}
# Opens the menu on the button with Shift+F10 and chooses an item with the
# keys $1.
choose() {
  activate "$main"
  xdotool key shift+F10
  sleep 0.8
  xdotool key --delay 150 $1
}
# Chooses «Применить план…» and types the name $1 into the open-file dialog.
choose_plan() {
  choose "Down Down Return"
  local dialog=
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^Применить план$' 2>/dev/null | head -1) && [[ -n $dialog ]] && break
    sleep 0.1
  done
  [[ -n $dialog ]] || fail "no open-file dialog"
  activate "$dialog"
  xdotool type --delay 60 "$1"
  xdotool key Return
}

"$wine" "$program" &
x_session_pids+=($!)
main=$(wait_for_main)
activate "$main"
# The number 1000 in the new-number field; the focus back on the button.
xdotool key --delay 80 Tab Tab ctrl+a
xdotool type --delay 80 1000
xdotool key --delay 80 Tab
choose "Down Return"
shown=$(message_text)
[[ $shown == $'Свободные номера с 1000:\n1000–1023 (24)\n\nСамый длинный свободный ряд: 900–1023 (124).' ]] ||
  fail "the free numbers: $shown"
answer Return
wait_until_only_main

choose_plan plan.txt
shown=$(message_text)
[[ $shown == $'Применить план plan.txt?\n\nФайл: '*$'\\folder\\Anim.idx\nКопирований: 2, блоков: 4.\nстрока 1: блок 401 на 950\nстрока 2: блоки 402–404 на 951–953' ]] ||
  fail "the question: $shown"
# Owned by the window, with the access keys of Yes and No.
[[ $(box_of) == $'owner TForm1\nbutton &Да\nbutton &Нет' ]] || fail "the question's box: $(box_of)"
answer Escape
wait_until_only_main
cmp -s Anim.idx "$work/original" || fail "answered «Нет», and the file changed"

choose_plan plan.txt
answer Return
[[ $(message_text) == "Усё!" ]] || fail "the plan made said: $(message_text)"
[[ $(box_of) == $'owner TForm1\nbutton OK' ]] || fail "the message's box: $(box_of)"
answer Return
wait_until_only_main
[[ $(status_of 950 953 954) == $'950 used\n953 used\n954 empty' ]] || fail "the plan was not made"
[[ $(history_of) == *"  apply "*'\folder\plan.txt  2 copies, 4 blocks' ]] || fail "the history: $(history_of)"

choose "Up Return"
answer Return
answer Return
wait_until_only_main
cmp -s Anim.idx "$work/original" || fail "the plan was not taken back"

choose_plan refused.txt
shown=$(message_text)
[[ $shown == $'refused.txt:3: Новый блок 950 используется! (его заполняет строка 1)\n\nНичего не изменено.' ]] ||
  fail "the refusal: $shown"
answer Return
wait_until_only_main
cmp -s Anim.idx "$work/original" || fail "the refused plan changed the file"
[[ -z $(history_of) ]] || fail "the refused plan is in the history: $(history_of)"
activate "$main"
xdotool key alt+F4
for _ in $(seq 100); do [[ -z $(windows_named) ]] && break; sleep 0.1; done
[[ -z $(windows_named) ]] || fail "the window did not close"

# Handed over, from another folder: offered at once, made on «Да».
mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$wine" "$program" ../folder/plan.txt &
x_session_pids+=($!)
main=$(wait_for_main)
shown=$(message_text)
[[ $shown == "Применить план plan.txt?"$'\n\nФайл: '*'\folder\Anim.idx'$'\n'* ]] || fail "the handed plan was not offered: $shown"
[[ $(box_of) == "owner TForm1"$'\n'* ]] || fail "the handed plan's question: $(box_of)"
answer Return
[[ $(message_text) == "Усё!" ]] || fail "the handed plan made said: $(message_text)"
cd "$work/folder"
[[ $(status_of 950 953) == $'950 used\n953 used' ]] || fail "the handed plan was not made in the folder beside it"
echo "Brennvik.exe under Wine: the menu showed the free numbers, and made a plan chosen in the dialog or handed over once agreed"
