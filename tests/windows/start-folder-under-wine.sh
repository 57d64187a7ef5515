#!/usr/bin/env bash
# Brennvik.exe's one optional argument under Wine, case by case, as Explorer
# hands it over on a drop, "Open with" or a shortcut: a folder or an
# Anim.idx (as a Windows path) to work in, or a wrong argument that gets an
# error box naming it and no window. Each case starts the program from a
# folder holding an Anim.idx of its own, which must never change unless it
# is the one meant; where a copy is made with keys, the right file is
# checked byte for byte.
#   start-folder-under-wine.sh WINE BRENNVIK.EXE MAKE-SAMPLE-INDEX.EXE FORM-PROBE.EXE
set -euo pipefail
wine=$1
program=$(realpath "$2")
make_sample=$(realpath "$3")
probe=$(realpath "$4")
# Arguments reach Wine as UTF-8 whatever the caller's locale.
export WINEDEBUG=-all LC_ALL=C.UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/start-folder-cases.sh"
fail() { echo "FAIL: $case_name: $*" >&2; exit 1; }
case_name=setup

start_x_session
make_original "$wine" "$make_sample"

# The window and its messages share the caption "Brennvik" (the title taken
# from Brennvik.exe); the form is the one of class TForm1.
windows_named() { xdotool search --onlyvisible --name '^Brennvik$' 2>/dev/null || true; }
form_shown() { "$wine" "$probe" layout >/dev/null 2>&1; }
wait_for_form() {
  for _ in $(seq 600); do form_shown && return 0; sleep 0.1; done
  fail "the window did not appear"
}
# The visible "Brennvik" other than $1 (the form, or nothing).
wait_for_other() {
  for _ in $(seq 300); do
    local id
    for id in $(windows_named); do [[ $id != "${1:-}" ]] && { echo "$id"; return 0; }; done
    sleep 0.1
  done
  fail "no message window"
}
# As Explorer names it: Wine's drive Z: is the root of this machine's files.
# (winepath cuts paths at 260 characters.)
windows_path() { echo "Z:${1//\//\\}"; }

# Starts the program from `start` with the arguments given, copies block
# 401 onto 950 with keys and checks that `target` got the copy and the
# start folder's own Anim.idx (when it is not the target) did not.
copies_into() {
  case_name=$1 start=$2 target=$3
  shift 3
  (cd "$start" && exec "$wine" "$program" "$@") &
  pid=$!
  x_session_pids+=($pid)
  wait_for_form
  local main message
  main=$(wait_for_other)
  activate "$main"
  type_numbers_and_press 401 950
  message=$(wait_for_other "$main")
  activate "$message"
  xdotool key Return
  activate "$main"
  xdotool key alt+F4
  expect_copied_into "$target"
}

# Starts the program with the arguments given and expects an error box
# with `text`, then an end with a non-zero status, no form shown and no
# file touched.
refuses() {
  case_name=$1 text=$2 start=$work/start
  shift 2
  (cd "$start" && exec "$wine" "$program" "$@") &
  pid=$!
  x_session_pids+=($pid)
  local box shown
  box=$(wait_for_other)
  form_shown && fail "the form is shown"
  shown=$("$wine" "$probe" message Brennvik | tr -d '\r')
  [[ $shown == "$text" ]] || fail "the box says '$shown', not '$text'"
  activate "$box"
  xdotool key Return
  expect_refused
}

fresh "$work/start"

fresh "$work/data"
copies_into Folder "$work/start" "$work/data/Anim.idx" "$(windows_path "$work/data")"
fresh "$work/data"
copies_into IndexFile "$work/start" "$work/data/Anim.idx" "$(windows_path "$work/data/Anim.idx")"
fresh "$work/data" ANIM.IDX
copies_into IndexFileInCapitals "$work/start" "$work/data/ANIM.IDX" "$(windows_path "$work/data/ANIM.IDX")"
fresh "$work/мои данные"
copies_into BlanksAndCyrillic "$work/start" "$work/мои данные/Anim.idx" "$(windows_path "$work/мои данные/Anim.idx")"
long=$work/$(printf 'd%.0s' {1..150})/$(printf 'e%.0s' {1..150})
fresh "$long"
copies_into LongerThan260 "$work/start" "$long/Anim.idx" "$(windows_path "$long/Anim.idx")"
fresh "$work/start"
copies_into NoArgument "$work/start" "$work/start/Anim.idx"
fresh "$work/start"

missing=$(windows_path "$work/nowhere")
refuses MissingPath "Cannot find $missing." "$missing"
touch "$work/notes.txt"
notes=$(windows_path "$work/notes.txt")
refuses OtherFileName "Cannot work on $notes: give a folder, or a file named Anim.idx." "$notes"
refuses TwoArguments "Give one folder, or one file named Anim.idx, not 2 arguments." "$(windows_path "$work/data")" .
