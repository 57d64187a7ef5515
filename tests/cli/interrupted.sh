#!/usr/bin/env bash
# Each request to end the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT) at each
# stage of a change (its check, its writing, the undoing of one), on a real
# terminal (script(1) gives the program one): the progress line goes, the
# last line on the screen says what became of the file, the file agrees,
# and the program ends by the signal (exit 128+n). A change stops at once,
# its writing put back; an undo is finished.
#   interrupted.sh BRENNVIK-CLI
set -euo pipefail
cli=$(realpath "$1")
command -v strace >/dev/null && strace -o /dev/null /bin/true 2>/dev/null || { echo "strace cannot trace a program here"; exit 77; }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
ulimit -c 0  # SIGQUIT's core is not wanted
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
blocks=20000
head -c $((blocks * 2100)) /dev/zero >before
head -c $((blocks * 2100)) /dev/zero | tr '\0' '\377' >>before
cp before Anim.idx
"$cli" copy 200 $((200 + blocks)) --count $blocks >/dev/null
cp Anim.idx after
cp Anim.idx-history history-after

# The last line the terminal shows (script's own lines left out).
last_line() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8", newline="").read().replace("\r\n", "\n")
shown = []
for line in text.split("\n"):
    if line.startswith(("Script started", "Script done")):
        continue
    screen = ""
    for part in line.split("\r"):
        screen = part + screen[len(part):]
    if screen.strip():
        shown.append(screen.rstrip())
print(shown[-1] if shown else "")
PY
}

# A signal at a stage: the call slowed and by how many microseconds, the
# progress line waited for, the command, the file before it, and what the
# last line and the file are after.
run() {
  local signal=$1 stage=$2 slowed=$3 delay=$4 waiting=$5 command=$6 start=$7 said=$8 end=$9
  cp "$start" Anim.idx
  rm -f Anim.idx-history trace.*
  [[ $start == after ]] && cp history-after Anim.idx-history
  # Started as from a terminal: a script's background job would ignore
  # SIGINT and SIGQUIT, and so would the program.
  /usr/bin/python3 -c 'import os, signal, sys
for number in (signal.SIGINT, signal.SIGQUIT):
    signal.signal(number, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' \
    script -qfec "exec strace -ff -o $work/trace -e trace=$slowed -e inject=$slowed:delay_exit=$delay $cli $command" \
    terminal.txt >/dev/null &
  local script_pid=$!
  local pid="" tries=0
  until grep -aq "$waiting" terminal.txt 2>/dev/null; do
    (( ++tries < 400 )) || fail "$signal at $stage: no '$waiting' on the terminal: $(cat -v terminal.txt)"
    sleep 0.05
  done
  for trace in trace.*; do
    # The traced program's own: strace's first child.
    pid=${trace#trace.}
    break
  done
  local sent
  sent=$(date +%s%N)
  kill -s "$signal" "$pid"
  local status=0
  wait "$script_pid" || status=$?
  echo "$signal at $stage: ended $(( ($(date +%s%N) - sent) / 1000000 )) ms after the signal"
  local number
  number=$(kill -l "$signal")
  [[ $status -eq $((128 + number)) ]] || fail "$signal at $stage: exit $status, not $((128 + number))"
  [[ $(last_line terminal.txt) == "$said" ]] || fail "$signal at $stage: the terminal ends with: $(last_line terminal.txt)"
  cmp -s Anim.idx "$end" || fail "$signal at $stage: the file is not as the line says"
  # What the history lists agrees: nothing, when nothing was changed.
  if [[ $said == *"nothing was changed" ]]; then
    [[ -z $("$cli" history 2>/dev/null) ]] || fail "$signal at $stage: nothing was changed, and the history lists a change"
  fi
}

copy="copy 200 $((200 + blocks)) --count $blocks"
echo "200 $((200 + blocks)) $blocks" >range.plan
for signal in INT TERM HUP QUIT; do
  run "$signal" check pread64 5000 "checking (1/2)" "$copy" before "brennvik-cli: interrupted: nothing was changed" before
  run "$signal" write copy_file_range 400000 "copying (2/2)" "$copy" before "brennvik-cli: interrupted: nothing was changed" before
  run "$signal" undoing pwrite64 10000 "undoing (2/2)" undo after "brennvik-cli: interrupted: the change was taken back" before
done
# A plan, as a copy.
run INT check pread64 5000 "checking (1/2)" "apply range.plan" before "brennvik-cli: interrupted: nothing was changed" before
run INT write copy_file_range 400000 "copying (2/2)" "apply range.plan" before "brennvik-cli: interrupted: nothing was changed" before
echo "each request to end the process, at each stage, leaves a last line that says what became of the file"
