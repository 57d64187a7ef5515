#!/usr/bin/env bash
# Brennvik.exe under Wine meets a range copy of 1,000,000 blocks that
# TerminateProcess (taskkill /F) cut short: the next press of the button
# undoes it, which takes seconds, and an Enter pressed meanwhile does not
# answer the notice that follows. While the notice and then «Усё!» wait for
# the user, brennvik-cli.exe can read the file. All the while the window
# answers every message of another program (a minute bounding a hang);
# how fast is a figure for the bench.
#   window-undo-under-wine.sh WINE BRENNVIK.EXE BRENNVIK-CLI.EXE FORM-PROBE
set -euo pipefail
wine=$1
program=$(realpath "$2")
cli=$(realpath "$3")
probe=$(realpath "$4")
export WINEDEBUG=-all
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/brennvik-exe-windows.sh"

start_x_session
mkdir "$work/folder"
cd "$work/folder"
count=1000000
bytes=$((count * 2100))
source "$(dirname "${BASH_SOURCE[0]}")/range-cut-short.sh"
make_two_ranges
cut_range_copy_short /dev/null

status_of() { "$wine" "$cli" status "$1" 2>&1 | tr -d '\r' || true; }
"$wine" "$program" &
x_session_pids+=($!)
main=$(wait_for_main)
activate "$main"
type_numbers_and_press 200 1000200
"$wine" "$probe" answers 4000 >"$work/answers" 2>/dev/null &
asking=$!
sleep 0.5
xdotool key Return

message=$(wait_for_message)
sleep 1.5
message_is_up || fail "the notice was closed by the Enter pressed while the window worked"
[[ $(status_of 1000200) == "1000200 empty" ]] || fail "while the notice is up: $(status_of 1000200)"
[[ -n $("$wine" "$cli" history 2>/dev/null) ]] && fail "the history lists the copy undone while the notice is up"
[[ $(byte_at "$bytes") == ff ]] || fail "the range is not undone while the notice is up"
wait "$asking"
answers=$(tr -d '\r' <"$work/answers")
[[ $answers == "unanswered 0"$'\n'"slowest "* ]] ||
  fail "while the window worked, it answered another program so: $answers"
activate "$message"
xdotool key Return

# Then «Усё!» of the copy asked for.
for _ in $(seq 100); do
  message_is_up && [[ $(status_of 1000200) == "1000200 used" ]] && break
  sleep 0.2
done
[[ $(status_of 1000200) == "1000200 used" ]] || fail "while «Усё!» is up: $(status_of 1000200)"
message=$(wait_for_message)
activate "$message"
xdotool key Return
wait_until_only_main
sleep 1.5
message_is_up && fail "a further message came up"
[[ $(status_of 1000201) == "1000201 empty" ]] || fail "more than the one block was copied"
echo "Brennvik.exe under Wine: a range cut short undone at the next press, told with the file free; an early Enter answered nothing"
