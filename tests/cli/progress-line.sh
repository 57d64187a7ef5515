#!/usr/bin/env bash
# brennvik-cli's progress line, on a real terminal (script(1) gives the
# program one and records what it writes there): a range copy and the undoing
# of one, slowed by strace, show the line, each stage with its place and a
# rate from its first drawing, and take it away before the outcome, a line
# of what was made in its place; with standard error not a terminal,
# nothing is added.
#   progress-line.sh BRENNVIK-CLI
set -euo pipefail
cli=$(realpath "$1")
command -v strace >/dev/null && strace -o /dev/null /bin/true 2>/dev/null || { echo "strace cannot trace a program here"; exit 77; }
# A sanitized build's leak check cannot run under strace's tracing.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
# 20,000 blocks in use (zeros), then 20,000 empty ones: the copy of the
# first onto the second is six calls of copy_file_range.
blocks=20000
fresh() {
  head -c $((blocks * 2100)) /dev/zero >Anim.idx
  head -c $((blocks * 2100)) /dev/zero | tr '\0' '\377' >>Anim.idx
}
copy="$cli copy 200 $((200 + blocks)) --count $blocks"
slow_copy="strace -f -o /dev/null -e trace=copy_file_range -e inject=copy_file_range:delay_exit=400000"
# The check slowed too, so that the copying begins once lines are drawn.
slow_both="$slow_copy -e trace=pread64,copy_file_range -e inject=pread64:delay_exit=5000"
made="brennvik-cli: copied blocks 200-$((200 + blocks - 1)) onto $((200 + blocks))-$((200 + 2 * blocks - 1))"

# The screen's lines once a terminal has taken the bytes (script's own first
# and last lines left out): a carriage return
# goes back to the start of the line, and what follows overwrites.
screen() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8", newline="").read().replace("\r\n", "\n")
for line in text.split("\n"):
    if line.startswith(("Script started", "Script done")):  # script's own
        continue
    shown = ""
    for part in line.split("\r"):
        shown = part + shown[len(part):]
    print(shown.rstrip())
PY
}

# Standard error on the terminal, standard output to a file.
fresh
script -qec "$slow_both $copy >out.txt" terminal.txt >/dev/null
[[ $(cat out.txt) == "Усё!" ]] || fail "standard output of the copy: $(cat out.txt)"
drawn=$(tr '\r' '\n' <terminal.txt | grep -aE '^[a-z]+ \(' || true)
grep -qE "^checking \(1/2\) [0-9]+/$blocks blocks" <<<"$drawn" || fail "no line of the check: $(cat -v terminal.txt)"
grep -qE "^copying \(2/2\) [0-9]+/$blocks blocks, [0-9]+ blocks/s, [0-9]+ s left" <<<"$drawn" ||
  fail "no line of the copying: $(cat -v terminal.txt)"
if grep -v "blocks/s" <<<"$drawn" | grep -q .; then
  fail "a line drawn without its rate: $drawn"
fi
[[ $(screen terminal.txt | grep -v '^$') == "$made" ]] || fail "the terminal shows: $(screen terminal.txt)"

# Done within its first second: no line is drawn at all.
fresh
script -qec "$copy >out.txt" terminal.txt >/dev/null
[[ $(cat out.txt) == "Усё!" ]] || fail "standard output of a quick copy: $(cat out.txt)"
grep -aqE "(checking|copying) \(" terminal.txt && fail "a copy done at once drew a progress line: $(cat -v terminal.txt)"

# Both on the terminal: what was made, then "Усё!", each on its line.
fresh
script -qec "$slow_copy $copy" terminal.txt >/dev/null
[[ $(screen terminal.txt | grep -v '^$') == "$made"$'\n'"Усё!" ]] || fail "the terminal shows: $(screen terminal.txt)"
# A plan says how many copies and blocks it made.
fresh
printf '200 %s 100\n300 %s\n' $((200 + blocks)) $((300 + blocks)) >copies.plan
script -qec "$cli apply copies.plan" terminal.txt >/dev/null
[[ $(screen terminal.txt | grep -v '^$') == $'brennvik-cli: made 2 copies, 101 blocks\nУсё!' ]] ||
  fail "the terminal shows after a plan: $(screen terminal.txt)"

# A copy killed half-way, undone by the next command: its progress too.
fresh
# In the background: bash then tells nothing of the kill.
strace -f -o /dev/null -e trace=copy_file_range -e inject=copy_file_range:signal=KILL:when=3 $copy >/dev/null 2>&1 &
if { wait $!; } 2>/dev/null; then
  fail "the copy was not killed"
fi
script -qec "strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_exit=6000 $cli status 20200" terminal.txt >/dev/null
grep -aqE "undoing \(1/1\) [0-9]+/$blocks blocks" terminal.txt || fail "no progress of the undoing: $(cat -v terminal.txt)"
[[ $(screen terminal.txt | grep -v '^$' | tail -1) == "20200 empty" ]] || fail "after the undoing: $(screen terminal.txt)"

# Standard error to a file: nothing but what was there before.
fresh
$slow_copy $copy >out.txt 2>err.txt
[[ $(cat out.txt) == "Усё!" && ! -s err.txt ]] || fail "not on a terminal: out '$(cat out.txt)', err '$(cat err.txt)'"
echo "progress shown on a terminal and taken away before the outcome; nothing when standard error is a file"
