#!/usr/bin/env bash
# A field's menu in the real window, read as a screen reader hears it
# through the accessibility bridge (AT-SPI): the field's own items in the
# window's language, then, after a separator, the window's own, the undo of
# the newest change last; its access key О chooses that one, not the
# field's «Отменить действие».
#   russian-field-menu.sh BRENNVIK BRENNVIK-CLI MAKE-SAMPLE-INDEX
set -euo pipefail
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
brennvik=$(realpath "$1")
cli=$(realpath "$2")
make_sample=$(realpath "$3")

# A session bus of its own, which the accessibility bus is started on.
if [[ -z "${RUSSIAN_MENU_BUS:-}" ]]; then
  RUSSIAN_MENU_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

source "$here/../support/x-session.sh"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x_session
# The accessibility bus up before the program, which joins it at start-up.
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi; Atspi.get_desktop(0)'
mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$brennvik" 2>/dev/null &
x_session_pids+=($!)
main=$(wait_for_window Brennvik)
activate "$main"
type_numbers_and_press 401 950
activate "$(wait_for_window brennvik)"
xdotool key Return
[[ $("$cli" status 950) == "950 used" ]] || fail "the window's copy was not made"
cp Anim.idx "$work/copied"

# The menu on the source field (Tab from the button), by the Menu key; its
# first item takes the focus with Down.
activate "$main"
/usr/bin/python3 "$here/focused-menu.py" >"$work/menu" &
reader=$!
x_session_pids+=($reader)
for _ in $(seq 200); do [[ -s "$work/menu" ]] && break; sleep 0.1; done
[[ $(head -1 "$work/menu") == listening ]] || fail "the accessibility bridge cannot be listened to"
xdotool key Tab Menu
sleep 0.5
xdotool key Down
wait "$reader" || fail "no menu took the focus"
mapfile -t items < <(tail -n +2 "$work/menu")
printf '%s\n' "${items[@]}"

ours=("Свободные номера…" "Применить план…" "Копировать несколько блоков…" "Отменить последнее копирование")
count=${#items[@]}
(( count > ${#ours[@]} + 1 )) || fail "the field's own items are missing"
[[ ${items[count - ${#ours[@]} - 1]} == "separator"* ]] || fail "no separator before the window's items"
for i in "${!ours[@]}"; do
  [[ ${items[count - ${#ours[@]} + i]} == "menu item"$'\t'"${ours[i]}" ]] ||
    fail "item $((count - ${#ours[@]} + i + 1)) is not ${ours[i]}"
done
for item in "${items[@]:0:count - ${#ours[@]} - 1}"; do
  [[ $item == separator* ]] && continue
  name=${item#*$'\t'}
  # The words before the shortcut ("Ctrl+Z") are the toolkit's translation.
  [[ ${name%%$'\t'*} != *[A-Za-z]* ]] || fail "the field's item '$name' is not in Russian"
done
[[ ${items[0]} == "menu item"$'\t'"Отменить действие"* ]] || fail "the field's first item is not its undo"

# О on the open menu asks whether to take the copy back; Esc says no.
activate "$main"
xdotool key Tab Tab Tab Menu
sleep 0.5
xdotool key Cyrillic_o
question=$(wait_for_window brennvik)
activate "$question"
xdotool key Escape
cmp -s Anim.idx "$work/copied" || fail "answered no, and the file changed"
echo "the field's menu speaks Russian, the window's items apart and last"
