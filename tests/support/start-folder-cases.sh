# Sourced by the start-folder tables of both windows (Qt and native): the
# sample file, the case outcomes they check alike, and scratch folders. The
# caller has a `work` folder and `fail`, starts each program in the
# background and sets `pid`, `case_name` and `start` (its start folder).

# $work/original, a sample index from MAKE-SAMPLE-INDEX (and the words that
# run it, such as a Wine loader, before it), and $work/expected, the same
# with block 401 copied onto 950.
make_original() {
  "$@" "$work/original"
  cp "$work/original" "$work/expected"
  dd if="$work/original" of="$work/expected" bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
}

# A new folder $1 holding the sample under the name $2 (Anim.idx).
fresh() { rm -rf "$1"; mkdir -p "$1"; cp "$work/original" "$1/${2:-Anim.idx}"; }

# Waits for the program to end and sets `status`.
wait_for_exit() {
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid" && status=0 || status=$?
}

# Once the program has ended: status 0, the copy in `target` ($1), and the
# start folder's own Anim.idx, unless it is the target, untouched.
expect_copied_into() {
  wait_for_exit
  [[ $status == 0 ]] || fail "ended with status $status"
  cmp "$1" "$work/expected" || fail "$1 is not the original with block 401 copied to 950"
  [[ $1 -ef $start/Anim.idx ]] || cmp "$start/Anim.idx" "$work/original" ||
    fail "the start folder's Anim.idx changed"
  echo "ok: $case_name"
}

# Once the program has ended: a status other than 0 and the start folder's
# Anim.idx untouched.
expect_refused() {
  wait_for_exit
  [[ $status != 0 ]] || fail "ended with status 0"
  cmp "$start/Anim.idx" "$work/original" || fail "the start folder's Anim.idx changed"
  echo "ok: $case_name"
}
