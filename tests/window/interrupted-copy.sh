#!/usr/bin/env bash
# The window meets a copy that was cut short, in a real X server with key
# presses: the next press of the button undoes it (held up here for three
# seconds, as a long range is), and a second Enter pressed meanwhile does
# not answer the notice that follows. While the notice and then the copy's
# own message wait for the user, another program can read the file.
#   interrupted-copy.sh BRENNVIK BRENNVIK-CLI MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
cli=$(realpath "$2")
make_sample=$(realpath "$3")
if ! strace -o /dev/null /bin/true 2>/dev/null; then
  echo "SKIPPED: strace cannot trace a program here"
  exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() {
  echo "FAIL: $*" >&2
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

start_x_session
mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx
cp Anim.idx "$work/original"

# A copy of 401 onto 950 killed once its record is sealed in the history
# (two writes), at the write of the block.
strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=KILL:when=3 "$cli" copy 401 950 >/dev/null 2>&1 || true
[[ -s Anim.idx-history ]] || fail "no record was left to undo"

# The window's first write is the undoing one.
strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_enter=3000000:when=1 "$brennvik" 2>"$work/stderr" &
x_session_pids+=($!)
main=$(wait_for_window Brennvik)
activate "$main"
type_numbers_and_press 401 950
sleep 0.8
xdotool key Return

status_of_950() { "$cli" status 950 2>&1 || echo "(status $?)"; }
message=$(wait_for_window brennvik)
sleep 1.5
window_named brennvik >/dev/null || fail "the notice was closed by the key pressed while the window worked"
[[ $(status_of_950) == "950 empty" ]] || fail "while the notice is up: $(status_of_950)"
[[ -n $("$cli" history 2>/dev/null) ]] && fail "the history lists the copy undone while the notice is up"
activate "$message"
xdotool key Return

# Then the copy's own message.
for _ in $(seq 100); do
  [[ $(status_of_950) == "950 used" ]] && window_named brennvik >/dev/null && break
  sleep 0.1
done
[[ $(status_of_950) == "950 used" ]] || fail "while «Усё!» is up: $(status_of_950)"
message=$(wait_for_window brennvik)
activate "$message"
xdotool key Return
sleep 1.5
window_named brennvik >/dev/null && fail "a further message came up"

cp "$work/original" "$work/expected"
dd if="$work/original" of="$work/expected" bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
cmp Anim.idx "$work/expected" || fail "the file is not the original with block 401 copied to 950"
echo "interrupted copy: undone at the next press, told with the file free, the notice not closed by an early key"
