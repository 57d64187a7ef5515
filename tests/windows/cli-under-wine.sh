#!/usr/bin/env bash
# brennvik-cli.exe under Wine on a fixture: a copy made, the same one
# refused, the file's bytes checked after each.
#   cli-under-wine.sh WINE BRENNVIK-CLI.EXE MAKE-SAMPLE-INDEX.EXE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
make_sample=$(realpath "$3")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
"$wine" "$make_sample" Anim.idx
cp Anim.idx original

out=$("$wine" "$cli" copy 401 950) || fail "copy exited with $?"
[[ $out == "Усё!"* ]] || fail "copy printed: $out"
cp original expected
dd if=original of=expected bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
cmp Anim.idx expected || fail "the file is not the original with block 401 copied to 950"

status=0
out=$("$wine" "$cli" copy 401 950) || status=$?
[[ $status -eq 1 && $out == "Новый блок используется!"* ]] || fail "second copy: exit $status, $out"
cmp Anim.idx expected || fail "a refused copy changed the file"

status=0
err=$("$wine" "$cli" copy 401 abc 2>&1 >/dev/null) || status=$?
[[ $status -eq 2 && $err == "brennvik-cli: 'abc' is not a valid integer value."* ]] || fail "bad text: exit $status, $err"
out=$("$wine" "$cli" copy 402 960 --count 4) || fail "range copy exited with $?"
[[ $out == "Усё!"* ]] || fail "range copy printed: $out"
for i in 0 1 2 3; do
  dd if=original of=expected bs=2100 skip=$((202 + i)) seek=$((760 + i)) count=1 conv=notrunc status=none
done
cmp Anim.idx expected || fail "the file is not the original with blocks 402 to 405 copied to 960 to 963"
out=$("$wine" "$cli" map --from 940 --to 999 | tr -d '\r')
[[ $out == $'940 ·········· █········· ████······ ·········· ··········\n990 ··········\n5 used, 55 empty' ]] ||
  fail "map printed: $out"
# Another folder's file, named as a Windows path with blanks and Cyrillic
# letters; arguments reach Wine as UTF-8 whatever the caller's locale.
mkdir "мои данные"
cp original "мои данные/Anim.idx"
out=$(LC_ALL=C.UTF-8 "$wine" "$cli" -C "Z:${work//\//\\}\\мои данные" copy 401 950) || fail "copy -C exited with $?"
[[ $out == "Усё!"* ]] || fail "copy -C printed: $out"
cp original expected
dd if=original of=expected bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
cmp "мои данные/Anim.idx" expected || fail "-C: the file is not the original with block 401 copied to 950"
# A folder whose Anim.idx is a link to the one in "мои данные": a journal of
# the earlier form is looked for beside the file itself, and a torn one
# there goes; the history is kept there too.
mkdir linked
ln -s "../мои данные/Anim.idx" linked/Anim.idx
printf 'torn' >"мои данные/Anim.idx-journal"
out=$("$wine" "$cli" -C linked status 950 | tr -d '\r') || fail "status through a link exited with $?"
[[ $out == "950 used" ]] || fail "status through a link printed: $out"
[[ -e "мои данные/Anim.idx-journal" ]] && fail "the journal beside the file itself was not looked at"
out=$("$wine" "$cli" -C linked copy 401 951 | tr -d '\r') || fail "copy through a link exited with $?"
[[ $out == "Усё!" && ! -e linked/Anim.idx-history && -s "мои данные/Anim.idx-history" ]] ||
  fail "copy through a link printed: $out; left: $(ls linked "мои данные")"
# A host's link at the history's name, to a file outside the folder: Wine
# shows it as no reparse point, and the history, found elsewhere than its
# name says, is refused by every command; what the link leads to stays as it
# was. One that leads nowhere Wine shows as no file, and a copy's history is
# never made over it.
mkdir planted
cp original planted/Anim.idx
printf 'export EDITOR=vim\n' >profile
cp profile profile.before
ln -s ../profile planted/Anim.idx-history
for command in "copy 401 950" "status 401" "history" "undo"; do
  status=0
  err=$("$wine" "$cli" -C planted $command 2>&1 >/dev/null | tr -d '\r') || status=$?
  [[ $status -eq 2 && $err == "brennvik-cli: Z:${work//\//\\}\\planted\\Anim.idx-history is a symbolic link, not a file of this program's; nothing was changed." ]] ||
    fail "$command beside a history linked to a file: exit $status, $err"
done
cmp profile profile.before || fail "the file a linked history leads to was changed"
cmp planted/Anim.idx original || fail "the file beside a linked history was changed"
rm planted/Anim.idx-history
ln -s ../gone planted/Anim.idx-history
status=0
"$wine" "$cli" -C planted copy 401 950 >/dev/null 2>&1 || status=$?
[[ $status -eq 2 && ! -e gone ]] || fail "a copy beside a history linked to nothing: exit $status; left: $(ls)"
cmp planted/Anim.idx original || fail "the file beside a history linked to nothing was changed"
# A long folder handed with the "\\?\" prefix, as a long path is: the file
# and its history, past 260 characters, are found there.
deep=$work/$(printf 'd%.0s' {1..120})/$(printf 'e%.0s' {1..120})
mkdir -p "$deep"
cp original "$deep/Anim.idx"
out=$("$wine" "$cli" -C "\\\\?\\Z:${deep//\//\\}" copy 401 950 | tr -d '\r') || fail "copy in a \\\\?\\ folder exited with $?"
[[ $out == "Усё!" && -s "$deep/Anim.idx-history" ]] || fail "copy in a \\\\?\\ folder printed: $out; left: $(ls "$deep")"
# A folder on another drive named without its root: from the drive's root,
# as Windows enters it, and named so.
status=0
err=$("$wine" "$cli" -C C:windows status 401 2>&1 >/dev/null | tr -d '\r') || status=$?
[[ $status -eq 2 && $err == "brennvik-cli: Cannot open file C:\\windows\\Anim.idx: there is no such file." ]] ||
  fail "-C C:windows: exit $status, $err"
# A plan written by a Windows editor: a byte-order mark and CRLF line ends;
# checked with --dry-run, refused whole at its last line, then made.
cp original Anim.idx
printf '\xEF\xBB\xBF# new blocks\r\n401 950\r\n950 951\r\n402 970 2\r\n' >plan.txt
out=$("$wine" "$cli" apply --dry-run plan.txt | tr -d '\r') || fail "apply --dry-run exited with $?"
[[ $out == $'plan.txt:2: would copy block 401 onto 950\nplan.txt:3: would copy block 950 onto 951\nplan.txt:4: would copy blocks 402-403 onto 970-971\nDry run: nothing changed.' ]] ||
  fail "apply --dry-run printed: $out"
cmp Anim.idx original || fail "a dry run changed the file"
status=0
out=$(printf '401 952\r\n406 953\r\n' | "$wine" "$cli" apply - | tr -d '\r') || status=$?
[[ $out == "(standard input):2: Исходный блок 406 пуст!" ]] || fail "a refused plan printed: $out"
cmp Anim.idx original || fail "a refused plan changed the file"
out=$("$wine" "$cli" apply plan.txt | tr -d '\r') || fail "apply exited with $?"
[[ $out == "Усё!" ]] || fail "apply printed: $out"
out=$("$wine" "$cli" history | tr -d '\r' | head -1) || fail "history exited with $?"
[[ $out == *"  apply "*"plan.txt  3 copies, 4 blocks" ]] || fail "history after apply printed, newest first: $out"
cp Anim.idx applied
out=$("$wine" "$cli" undo 2>/dev/null | tr -d '\r') || fail "undo exited with $?"
[[ $out == "Усё!" ]] || fail "undo printed: $out"
cmp Anim.idx original || fail "undo did not take the plan back byte for byte"
cp applied Anim.idx
cp original expected
dd if=original of=expected bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
dd if=original of=expected bs=2100 skip=201 seek=751 count=1 conv=notrunc status=none
dd if=original of=expected bs=2100 skip=202 seek=770 count=2 conv=notrunc status=none
cmp Anim.idx expected || fail "the file is not the original with the plan's copies"
# A plan past 4 GiB, a hole but for its first line: a 32-bit program (its
# optional header's magic 0x10b) refuses it with its size, never reads it
# cut at what it can address.
pe=$(od -An -tu4 -j60 -N4 "$cli")
if [[ $(od -An -tx2 -j$((pe + 24)) -N2 "$cli") == *10b ]]; then
  printf '401 952\n' >big.plan
  truncate -s $(((1 << 32) + 8)) big.plan
  status=0
  err=$("$wine" "$cli" apply big.plan 2>&1 >/dev/null | tr -d '\r') || status=$?
  [[ $status -eq 2 && $err == "brennvik-cli: Cannot read plan big.plan: it holds 4294967304 bytes, more than this program can hold in memory." ]] ||
    fail "a plan past 4 GiB: exit $status, $err"
  cmp Anim.idx expected || fail "a plan past 4 GiB changed the file"
  rm big.plan
fi
echo "brennvik-cli.exe under Wine: copy and range copy made, copy refused, error reported, map drawn; file checked;"
echo "a copy made in another folder with -C, and through a link to its file; a history that is a link refused;"
echo "a CRLF plan checked, refused, made"
