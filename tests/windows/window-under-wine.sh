#!/usr/bin/env bash
# Brennvik.exe under Wine in a real X server with a window manager: one copy
# made and one refused with key presses, the file checked after each; the
# button looks like the default one only while it has the focus, and Enter
# in a field does nothing. The program runs from a folder deeper than the
# 260 characters of an old Windows path, and its messages still take their
# title from its name. Set SCREENSHOT to a file name to keep a picture of the
# window and its message.
#   window-under-wine.sh WINE BRENNVIK.EXE MAKE-SAMPLE-INDEX.EXE FORM-PROBE.EXE
set -euo pipefail
wine=$1
make_sample=$(realpath "$3")
probe=$(realpath "$4")
export WINEDEBUG=-all
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

start_x_session

program=$work/$(printf 'd%.0s' {1..150})/$(printf 'e%.0s' {1..150})/Brennvik.exe
mkdir -p "$(dirname "$program")"
cp "$2" "$program"
mkdir "$work/folder"
cd "$work/folder"
"$wine" "$make_sample" Anim.idx
cp Anim.idx "$work/original"
"$wine" "$program" &
x_session_pids+=($!)

source "$(dirname "${BASH_SOURCE[0]}")/brennvik-exe-windows.sh"
button_look() { "$wine" "$probe" default-button | tr -d '\r'; }
main=$(wait_for_main)
activate "$main"
[[ $(button_look) == default ]] || fail "the focused button does not look like the default one"
xdotool key Tab
[[ $(button_look) == plain ]] || fail "the button looks like the default one while a field has the focus"
xdotool key Return
sleep 1.5
[[ $(windows_named | grep -vc "^$main\$") -eq 0 ]] || fail "Enter in a field showed a message"
cmp Anim.idx "$work/original" || fail "Enter in a field changed the file"
xdotool key --delay 80 Tab Tab
[[ $(button_look) == default ]] || fail "the button, focused again, does not look like the default one"
type_numbers_and_press 401 950

message=$(wait_for_message)
[[ -n ${SCREENSHOT:-} ]] && { sleep 0.5; import -window root "$SCREENSHOT"; }
activate "$message"
xdotool key Return
wait_until_only_main
cp "$work/original" "$work/expected"
dd if="$work/original" of="$work/expected" bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
cmp Anim.idx "$work/expected" || fail "the file is not the original with block 401 copied to 950"

activate "$main"
xdotool key Return
message=$(wait_for_message)
activate "$message"
xdotool key Escape
wait_until_only_main
cmp Anim.idx "$work/expected" || fail "a refused copy changed the file"

activate "$main"
xdotool key alt+F4
for _ in $(seq 100); do [[ -z $(windows_named) ]] && break; sleep 0.1; done
[[ -z $(windows_named) ]] || fail "the window did not close"
echo "Brennvik.exe under Wine: copy made and refused with keys; file checked"
