#!/usr/bin/env bash
# brennvik-cli.exe under Wine with a range of 1,000,000 blocks (2.1 GB), the
# most one copy takes, in memory of a few MB, 32-bit build included:
#  1. the copy is ended with TerminateProcess (taskkill /F) while it writes
#     the new range; the next command undoes the part written, says so, and
#     lists nothing in the history;
#  2. the copy runs to its end in a console, which shows its progress; the
#     new range is checked byte for byte.
#   large-range-under-wine.sh WINE BRENNVIK-CLI.EXE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

count=1000000
bytes=$((count * 2100))
source "$(dirname "${BASH_SOURCE[0]}")/range-cut-short.sh"
make_two_ranges
new_range_is() { # BYTE: whether the new range holds nothing but that byte
  head -c "$bytes" /dev/zero | tr '\0' "$1" | cmp -s - <(tail -c "$bytes" Anim.idx)
}

cut_range_copy_short "$work/out"
[[ -s $work/out ]] && fail "the ended copy said: $(cat "$work/out")"
status=0
out=$("$wine" "$cli" status 1000200 2>"$work/err") || status=$?
err=$(tr -d '\r' <"$work/err")
[[ $status -eq 0 && $out == "1000200 empty"* ]] || fail "status after the ended copy: exit $status, $out $err"
[[ $err == "brennvik-cli: Прерванное копирование в блоки 1000200–2000199 отменено: блоки возвращены как были. Копирование можно просто повторить." ]] ||
  fail "not told of the copy undone: $err"
[[ -n $("$wine" "$cli" history 2>/dev/null) ]] && fail "the history lists the copy undone"
new_range_is '\377' || fail "the part of the ended copy is still in the file"
echo "brennvik-cli.exe under Wine: a copy of $count blocks ended by TerminateProcess while writing, undone by the next command"

# In a console of its own (a terminal for Wine, through script): the
# progress line, then the outcome. The undoing above, its standard error a
# file, added nothing to the notice.
cli_w="Z:${cli//\//\\}"
script -qfc "\"$wine\" cmd /c \"$cli_w copy 200 1000200 --count $count\"" /dev/null </dev/null |
  sed 's/\x1b\[[^a-zA-Z]*[a-zA-Z]//g' >"$work/screen"
grep -aqE "(checking \(1/2\)|copying \(2/2\)) [0-9]+/$count blocks, [0-9]+ blocks/s" "$work/screen" ||
  fail "no progress in the console: $(cat -v "$work/screen" | tail -c 600)"
grep -aq "Усё!" "$work/screen" || fail "copy of $count blocks in a console: $(cat -v "$work/screen" | tail -c 600)"
new_range_is '\0' || fail "the new range is not the source range"
[[ $("$wine" "$cli" history 2>/dev/null | tr -d '\r') == *"  copy 200 1000200 --count $count  1000200-2000199" ]] ||
  fail "the history does not list the copy"
echo "brennvik-cli.exe under Wine: $count blocks (2.1 GB) copied in one run, its progress shown in the console; new range checked"

# Taken back whole, the new range empty again; its record of empty old
# blocks small.
(( $(stat -c %s Anim.idx-history) < 100000 )) || fail "the record of $count empty blocks takes $(stat -c %s Anim.idx-history) bytes"
out=$("$wine" "$cli" undo 2>/dev/null | tr -d '\r') || fail "undo exited with $?"
[[ $out == "Усё!" ]] || fail "undo printed: $out"
new_range_is '\377' || fail "the range is not taken back"
echo "brennvik-cli.exe under Wine: the copy of $count blocks taken back"
