#!/usr/bin/env bash
# Two brennvik-cli.exe started together under Wine on the same file, round
# after round: exactly one copies; the other finds the new block in use or
# the file held (share mode 0), and the file is the one copy every time.
#   two-processes-under-wine.sh WINE BRENNVIK-CLI.EXE MAKE-SAMPLE-INDEX.EXE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
make_sample=$(realpath "$3")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
"$wine" "$make_sample" original
cp original expected
dd if=original of=expected bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none

rounds=20
refused=0
held=0
for round in $(seq "$rounds"); do
  cp original Anim.idx
  for side in first second; do
    ( status=0; "$wine" "$cli" copy 401 950 >"$side.out" 2>"$side.err" || status=$?; echo "$status" >"$side.status" ) &
  done
  wait
  done=0
  for side in first second; do
    status=$(cat "$side.status")
    out=$(tr -d '\r' <"$side.out")
    err=$(tr -d '\r' <"$side.err")
    if [[ $status == 0 && $out == "Усё!" ]]; then
      done=$((done + 1))
    elif [[ $status == 1 && $out == "Новый блок используется!" ]]; then
      refused=$((refused + 1))
    elif [[ $status == 2 && $err == "brennvik-cli: Cannot open file "*"\Anim.idx: another program is using it; try again when that one has ended." ]]; then
      held=$((held + 1))
    else
      fail "round $round, $side: exit $status, $out $err"
    fi
  done
  [[ $done == 1 ]] || fail "round $round: $done copies"
  cmp -s Anim.idx expected || fail "round $round: the file is not the one copy"
done
echo "$rounds rounds: the second process found the new block in use $refused times and the file held $held times"
