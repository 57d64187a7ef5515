#!/usr/bin/env bash
# brennvik-cli.exe under Wine meets a journal of the earlier form, cut off
# before it touched the file, that another program holds open, as an
# antivirus, an indexer or a sync program may: shared for removal, its name
# goes at once, and the next command finds none; not shared, it is waited
# for while the other holds it briefly; held for longer, it is left, and
# never a reason to refuse a copy or a look.
#   journal-held-under-wine.sh WINE BRENNVIK-CLI.EXE MAKE-SAMPLE-INDEX FORM-PROBE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
make_sample=$(realpath "$3")
probe=$(realpath "$4")
export WINEDEBUG=-all
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
"$wine" "$make_sample" Anim.idx
cp Anim.idx original

run() { "$wine" "$cli" "$@" 2>&1 | tr -d '\r'; }
# Holds the journal for $1 milliseconds ($2: "delete" to share its removal),
# from the moment it is open.
hold_journal() {
  printf 'torn' >Anim.idx-journal
  "$wine" "$probe" hold Anim.idx-journal "$@" >"$work/held" &
  holder=$!
  for _ in $(seq 100); do [[ -s $work/held ]] && return 0; sleep 0.1; done
  fail "the journal could not be held"
}

# Shared for removal: a look removes it, and a copy and a look after it, while
# the other still holds it, find no journal in the way.
hold_journal 15000 delete
out=$(run status 950) || fail "a look beside a journal held shared exited with $?: $out"
[[ $out == "950 empty" ]] || fail "a look beside a journal held shared printed: $out"
out=$(run copy 401 950) || fail "a copy after it exited with $?: $out"
[[ $out == "Усё!" ]] || fail "a copy after it printed: $out"
out=$(run status 950) || fail "a look after the copy exited with $?: $out"
[[ $out == "950 used" ]] || fail "a look after the copy printed: $out"
kill -0 "$holder" 2>/dev/null || fail "the other program let the journal go too soon for the test"
wait "$holder"
holder=
[[ -z $(ls | grep -v '^Anim.idx$\|^Anim.idx-history$\|^original$\|^held$' || true) ]] || fail "left behind: $(ls)"

# Not shared, held a moment: waited for, then removed.
cp original Anim.idx
rm -f Anim.idx-history
hold_journal 1500
out=$(run copy 401 950) || fail "a copy beside a journal held a moment exited with $?: $out"
[[ $out == "Усё!" && ! -e Anim.idx-journal ]] || fail "a copy beside a journal held a moment printed: $out; left: $(ls)"
wait "$holder"
holder=

# Held past the wait: left where it is, and the copy made all the same.
cp original Anim.idx
rm -f Anim.idx-history
hold_journal 12000
out=$(run copy 401 950) || fail "a copy beside a journal held long exited with $?: $out"
[[ $out == "Усё!" ]] || fail "a copy beside a journal held long printed: $out"
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
holder=
echo "brennvik-cli.exe under Wine: a journal held by another program freed its name at once, or was waited for, or left, and no copy was refused"
