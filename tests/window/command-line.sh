#!/usr/bin/env bash
# The window's one optional argument, case by case, as a user meets it: a
# folder or an Anim.idx to work in (the way a file manager's "Open with" or
# a drop hands it over), or a wrong argument that gets an error box naming
# it and no window. Each case starts the program from a folder holding an
# Anim.idx of its own, which must never change unless it is the one meant;
# where a copy is made with keys, the right file is checked byte for byte.
#   command-line.sh BRENNVIK MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
make_sample=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/start-folder-cases.sh"
fail() { echo "FAIL: $case_name: $*" >&2; exit 1; }
case_name=setup

start_x_session
make_original "$make_sample"

# Starts the program from `start` with the arguments given, copies block
# 401 onto 950 with keys and checks that `target` got the copy and the
# start folder's own Anim.idx (when it is not the target) did not.
copies_into() {
  case_name=$1 start=$2 target=$3
  shift 3
  (cd "$start" && exec "$brennvik" "$@") 2>"$work/stderr" &
  pid=$!
  x_session_pids+=($pid)
  copy_with_keys_and_close 401 950
  expect_copied_into "$target"
}

# Runs the program with the arguments given and expects it to end at once
# with status 0 and `first` as the first line on standard output, no window.
answers() {
  case_name=$1 first=$2
  shift 2
  local status=0
  (cd "$work/start" && DISPLAY= exec "$brennvik" "$@") >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 0 ]] || fail "ended with status $status: $(cat "$work/stderr")"
  [[ $(head -1 "$work/stdout") == "$first" ]] || fail "said '$(head -1 "$work/stdout")', not '$first'"
  cmp "$work/start/Anim.idx" "$work/original" || fail "the start folder's Anim.idx changed"
  echo "ok: $case_name"
}

# Starts the program with the arguments given and expects an error box with
# the application's title and `text`, then an end with a non-zero status,
# no form shown and no file touched.
refuses() {
  case_name=$1 text=$2 start=$work/start
  shift 2
  (cd "$start" && exec "$brennvik" "$@") 2>"$work/stderr" &
  pid=$!
  x_session_pids+=($pid)
  local box shown
  box=$(wait_for_window brennvik)
  window_named Brennvik >/dev/null && fail "the form is shown"
  activate "$box"
  # The message box puts its title and text on the clipboard with Ctrl+C.
  xdotool key ctrl+c
  for _ in $(seq 50); do xclip -selection clipboard -o >"$work/clipboard" 2>/dev/null && break; sleep 0.1; done
  [[ $(sed -n 2p "$work/clipboard") == brennvik ]] || fail "the box is not titled brennvik"
  shown=$(sed -n 4p "$work/clipboard")
  [[ $shown == "$text" ]] || fail "the box says '$shown', not '$text'"
  xdotool key Return
  expect_refused
}

fresh "$work/start"

fresh "$work/data"
copies_into Folder "$work/start" "$work/data/Anim.idx" "$work/data"
fresh "$work/data"
copies_into IndexFile "$work/start" "$work/data/Anim.idx" "$work/data/Anim.idx"
fresh "$work/data" ANIM.IDX
copies_into IndexFileInCapitals "$work/start" "$work/data/ANIM.IDX" "$work/data/ANIM.IDX"
# Handed one of two files whose names differ in letter case alone, it works
# on that one; the other stays as it was.
for pair in "anim.IDX Anim.idx" "ANIM.IDX anim.idx"; do
  read -r handed other <<<"$pair"
  fresh "$work/data" "$handed"
  cp "$work/original" "$work/data/$other"
  copies_into "HandedOf$handed" "$work/start" "$work/data/$handed" "$work/data/$handed"
  cmp "$work/data/$other" "$work/original" || fail "$other changed, not the $handed handed"
done
fresh "$work/мои данные"
copies_into BlanksAndCyrillic "$work/start" "$work/мои данные/Anim.idx" "$work/мои данные/Anim.idx"
fresh "$work/data"
copies_into RelativeFolder "$work/start" "$work/data/Anim.idx" ../data
fresh "$work/start"
copies_into NoArgument "$work/start" "$work/start/Anim.idx"
fresh "$work/start"

# A plan handed over: the window starts on the Anim.idx beside it and
# offers the plan at once; «Да» makes it.
fresh "$work/data"
printf '# one copy\r\n401 950\r\n' >"$work/data/plan.txt"
case_name=PlanHanded start=$work/start
(cd "$start" && exec "$brennvik" ../data/plan.txt) 2>"$work/stderr" &
pid=$!
x_session_pids+=($pid)
for answer in Return Return; do
  activate "$(wait_for_window brennvik)"
  xdotool key "$answer"
  for _ in $(seq 50); do window_named brennvik >/dev/null || break; sleep 0.1; done
done
activate "$(wait_for_window Brennvik)"
xdotool key alt+F4
expect_copied_into "$work/data/Anim.idx"

answers Help "Usage: brennvik [--] [FOLDER | FILE | PLAN]" --help
answers VersionAfterAPath "brennvik $(sed -n 's/^project(Brennvik VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")" "$work/data" --version
fresh "$work/start"
fresh "$work/start/-data"
copies_into FolderLikeAnOptionAfterDashDash "$work/start" "$work/start/-data/Anim.idx" -- -data
fresh "$work/start"
refuses DashDashEndsTheOptions "Cannot find --help." -- --help

refuses MissingPath "Cannot find $work/nowhere." "$work/nowhere"
touch "$work/notes.txt"
refuses OtherFileName "Cannot work on $work/notes.txt: give a folder, or a file named Anim.idx." "$work/notes.txt"
printf 'the copies to make:\n401 onto 950\n' >"$work/notes.txt"
refuses TextThatIsNoPlan "Cannot work on $work/notes.txt: give a folder, or a file named Anim.idx." "$work/notes.txt"
refuses NotAFileNorAFolder "Cannot work on /dev/null: give a folder, or a file named Anim.idx." /dev/null
mkfifo "$work/Anim.idx.fifo"
refuses Fifo "Cannot work on $work/Anim.idx.fifo: give a folder, or a file named Anim.idx." "$work/Anim.idx.fifo"
refuses TwoArguments "Give one folder, or one file named Anim.idx, not 2 arguments." "$work/data" "$work/start"
refuses ToolkitStyleSheet "Give one folder, or one file named Anim.idx, not 2 arguments." -stylesheet "$work/style.qss"
refuses ToolkitReverse "Cannot find -reverse." -reverse
