#!/usr/bin/env bash
# brennvik-cli.exe copies 200,000 blocks (420 MB) in one run under Wine: a
# range copy holds both ranges in memory, 840 MB, which a 32-bit program
# too must find room for. The new range is checked byte for byte; where the
# address space is too small, the clear message and an untouched file are
# what must show instead.
#   large-range-under-wine.sh WINE BRENNVIK-CLI.EXE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

count=200000
bytes=$((count * 2100))
# Blocks 200 to 200199 in use (entries of zeros, a sparse start), 200200 to
# 400199 empty (every byte FF).
truncate -s "$bytes" Anim.idx
head -c "$bytes" /dev/zero | tr '\0' '\377' >>Anim.idx
status=0
out=$("$wine" "$cli" copy 200 200200 --count "$count" 2>"$work/err") || status=$?
err=$(tr -d '\r' <"$work/err")
if [[ $status -eq 2 && $err == "brennvik-cli: Out of memory: a copy of 200000 blocks needs 840 MB." ]]; then
  head -c "$bytes" /dev/zero | tr '\0' '\377' | cmp -s - <(tail -c "$bytes" Anim.idx) ||
    fail "the copy ran out of memory and changed the file"
  echo "brennvik-cli.exe under Wine: $count blocks do not fit this address space; said so, file untouched"
  exit 0
fi
[[ $status -eq 0 && $out == "Усё!"* ]] || fail "copy of $count blocks: exit $status, $out $err"
head -c "$bytes" /dev/zero | cmp -s - <(tail -c "$bytes" Anim.idx) || fail "the new range is not the source range"
echo "brennvik-cli.exe under Wine: $count blocks (420 MB) copied in one run; new range checked"
