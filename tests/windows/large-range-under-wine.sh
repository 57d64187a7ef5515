#!/usr/bin/env bash
# brennvik-cli.exe under Wine with a range of 1,000,000 blocks (2.1 GB), the
# most one copy takes, in memory of a few MB, 32-bit build included:
#  1. the copy is ended with TerminateProcess (taskkill /F) while it writes
#     the new range; the next command undoes the part written, says so, and
#     leaves no journal;
#  2. the copy runs to its end; the new range is checked byte for byte.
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
# Blocks 200 to 1000199 in use (entries of zeros, a sparse start), 1000200
# to 2000199 empty (every byte FF).
truncate -s "$bytes" Anim.idx
head -c "$bytes" /dev/zero | tr '\0' '\377' >>Anim.idx
new_range_is() { # BYTE: whether the new range holds nothing but that byte
  head -c "$bytes" /dev/zero | tr '\0' "$1" | cmp -s - <(tail -c "$bytes" Anim.idx)
}
byte_at() { od -An -tx1 -j "$1" -N1 Anim.idx | tr -d ' '; }

"$wine" "$cli" copy 200 1000200 --count "$count" >"$work/out" 2>"$work/err" &
copying=$!
# Ended once the first chunk of the new range is written and the last is not.
for _ in $(seq 600); do
  [[ $(byte_at "$bytes") == 00 && $(byte_at $((2 * bytes - 1))) == ff ]] && break
  kill -0 "$copying" 2>/dev/null || break
  sleep 0.05
done
"$wine" taskkill /F /IM brennvik-cli.exe >/dev/null 2>&1 || true
wait "$copying" || true
[[ -s $work/out ]] && fail "the ended copy said: $(cat "$work/out")"
[[ -e Anim.idx-journal ]] || fail "no journal beside the file after the copy was ended"
new_range_is '\377' && fail "the copy was ended before it wrote anything: nothing to undo"
status=0
out=$("$wine" "$cli" status 1000200 2>"$work/err") || status=$?
err=$(tr -d '\r' <"$work/err")
[[ $status -eq 0 && $out == "1000200 empty"* ]] || fail "status after the ended copy: exit $status, $out $err"
[[ $err == "brennvik-cli: Прерванное копирование в блоки 1000200–2000199 отменено: блоки возвращены как были. Копирование можно просто повторить." ]] ||
  fail "not told of the copy undone: $err"
[[ -e Anim.idx-journal ]] && fail "the journal is left after it was played back"
new_range_is '\377' || fail "the part of the ended copy is still in the file"
echo "brennvik-cli.exe under Wine: a copy of $count blocks ended by TerminateProcess while writing, undone by the next command"

status=0
out=$("$wine" "$cli" copy 200 1000200 --count "$count" 2>"$work/err") || status=$?
[[ $status -eq 0 && $out == "Усё!"* ]] || fail "copy of $count blocks: exit $status, $out $(cat "$work/err")"
new_range_is '\0' || fail "the new range is not the source range"
[[ -e Anim.idx-journal ]] && fail "the journal is left after the copy"
echo "brennvik-cli.exe under Wine: $count blocks (2.1 GB) copied in one run; new range checked"
