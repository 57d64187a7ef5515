#!/usr/bin/env bash
# make-sample-index leaves a file that is there alone unless told, answers
# --help, and takes a wrong argument for a usage error, writing nothing.
#   make-sample-index.sh MAKE-SAMPLE-INDEX
set -euo pipefail
make_sample=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

runs() { # STATUS ARGUMENT...: the tool ends with STATUS
  local expected=$1 status=0
  shift
  "$make_sample" "$@" >out 2>err || status=$?
  [[ $status == "$expected" ]] || fail "'$*' ended with $status, not $expected: $(cat err)"
}

runs 0 Anim.idx
[[ $(stat -c %s Anim.idx) == $((824 * 2100)) ]] || fail "the sample is not 824 blocks"
echo "a user's copy" >mine.idx
runs 1 mine.idx
[[ $(cat mine.idx) == "a user's copy" ]] || fail "an existing file was written over"
grep -q -- "--force" err || fail "the refusal does not say how to write over it: $(cat err)"
runs 0 --force mine.idx
cmp mine.idx Anim.idx || fail "--force did not write the sample"
runs 0 --help
grep -q '^Usage: make-sample-index' out || fail "--help printed no usage"
for wrong in "--bogus" "" "one two"; do
  read -ra words <<<"$wrong"
  runs 64 "${words[@]}"
done
[[ -e --help || -e --bogus ]] && fail "an option was taken for a file name"
echo "ok"
