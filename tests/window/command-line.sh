#!/usr/bin/env bash
# The window takes no command line: started with the toolkit's own options
# (a style sheet, a window title, right to left) it looks exactly as it does
# without them, pixel for pixel, and keeps its caption.
#   command-line.sh BRENNVIK MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
make_sample=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

start_x_session
mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx
echo 'QWidget { background: red; color: yellow }' >"$work/style.qss"

# Starts the program with the given arguments and keeps a picture of its
# window's client area in $work/$1.png; the window is closed again.
picture() {
  local name=$1 pid id
  shift
  "$brennvik" "$@" 2>/dev/null &
  pid=$!
  x_session_pids+=($pid)
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) && [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n $id ]] || fail "$name: no window"
  activate "$id"
  sleep 0.5
  [[ $(xprop -id "$id" WM_NAME) == 'WM_NAME(STRING) = "Brennvik"' ]] || fail "$name: caption $(xprop -id "$id" WM_NAME)"
  import -window "$id" "$work/$name.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

picture plain
picture options -stylesheet "$work/style.qss" -qwindowtitle Other -reverse -style fusion
differing=$(compare -metric AE "$work/plain.png" "$work/options.png" /dev/null 2>&1 || true)
[[ $differing == 0 ]] || fail "the options changed $differing pixels of the window"
echo "the toolkit's options change nothing: same caption, same $(identify -format '%wx%h' "$work/plain.png") pixels"
