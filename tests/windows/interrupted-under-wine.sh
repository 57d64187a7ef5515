#!/usr/bin/env bash
# brennvik-cli.exe under Wine, sent Ctrl-C (Wine turns SIGINT into the
# console's Ctrl-C event) while it copies 100,000 blocks: it says in one
# line what became of the file, the file agrees, and it ends with the status
# of a process ended by Ctrl-C (0xC000013A, 58 in its low byte).
#   interrupted-under-wine.sh WINE BRENNVIK-CLI.EXE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
blocks=100000
head -c $((blocks * 2100)) /dev/zero >before
head -c $((blocks * 2100)) /dev/zero | tr '\0' '\377' >>before
cp before after
dd if=before of=after bs=2100 count=$blocks seek=$blocks conv=notrunc status=none
cp before Anim.idx
"$wine" "$cli" copy 200 $((200 + blocks)) --count $blocks >out.txt 2>err.txt &
copying=$!
# Once it has the file open, it is at work: Ctrl-C then.
tries=0
until ls -l "/proc/$copying/fd" 2>/dev/null | grep -q "$work/Anim.idx$"; do
  (( ++tries < 600 )) || fail "the copy never opened Anim.idx"
  sleep 0.01
done
kill -INT "$copying"
status=0
wait "$copying" || status=$?
said=$(tr -d '\r' <err.txt | tail -1)
case $said in
"brennvik-cli: interrupted: nothing was changed")
  cmp -s Anim.idx before || fail "'$said', and the file changed" ;;
"brennvik-cli: interrupted: the copy was made")
  [[ $(tr -d '\r' <out.txt) == "Усё!" ]] || fail "'$said' without «Усё!»: $(cat out.txt)"
  cmp -s Anim.idx after || fail "'$said', and the file is not the copy" ;;
*) fail "the last line is: $said (exit $status)" ;;
esac
[[ $status -eq 58 ]] || fail "exit status $status, not that of Ctrl-C (58)"
echo "brennvik-cli.exe under Wine: Ctrl-C while it copies: '$said', and the file agrees"
