#!/usr/bin/env bash
# Brennvik.exe under Wine, asked to end while it applies a long plan (a
# range of 1,000,000 blocks), each time once the work holds the file:
#  1. WM_QUIT (posted by another program): the window goes on answering,
#     «Усё!» comes, and the program ends once it is closed, the change whole;
#  2. WM_CLOSE: the same;
#  3. WM_QUERYENDSESSION is answered no; WM_ENDSESSION returns only once the
#     work has ended, the change whole, and no box comes after it.
#   window-ending-under-wine.sh WINE BRENNVIK.EXE BRENNVIK-CLI.EXE FORM-PROBE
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
printf '200 %d %d\r\n' $((200 + count)) "$count" >plan.txt
status_of() { "$wine" "$cli" status "$1" 2>&1 | tr -d '\r' || true; }

for asked in quit close end-session; do
  rm -f Anim.idx Anim.idx-history
  make_two_ranges
  # Handed the plan, the window asks at once whether to apply it.
  "$wine" "$program" "$work/folder/plan.txt" &
  running=$!
  x_session_pids+=($running)
  main=$(wait_for_main)
  activate "$(wait_for_message)"
  xdotool key Return
  if [[ $asked == end-session ]]; then
    [[ $("$wine" "$probe" during-work Anim.idx query-end | tr -d '\r') == "answer 0"$'\n'held ]] ||
      fail "a logoff was agreed to during the work"
  fi
  after=$("$wine" "$probe" during-work Anim.idx "$asked" | tr -d '\r')
  if [[ $asked == end-session ]]; then
    [[ $after == free ]] || fail "the end of the session was answered before the work ended"
    sleep 1
    message_is_up && fail "a box came up as the session ended"
    kill "$running" 2>/dev/null || true
  else
    [[ $after == held ]] || fail "$asked: the work had ended before it was asked"
    message=$(wait_for_message)
    activate "$message"
    xdotool key Return
    for _ in $(seq 600); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$running" 2>/dev/null && fail "$asked during the work: the program did not end after it"
  fi
  wait "$running" 2>/dev/null || true
  [[ $(status_of $((200 + count - 1 + count))) == "$((200 + 2 * count - 1)) used" ]] ||
    fail "$asked: the change is not whole: $(status_of $((200 + 2 * count - 1)))"
done
echo "Brennvik.exe under Wine: a quit and a close during the work done after it, «Усё!» shown; a logoff refused, its end waiting for the work"
