# Sourced by the tests under Wine that need a range copy cut short: a file
# of `count` blocks in use (entries of zeros, a sparse start) followed by
# `count` empty ones (every byte FF), in the working folder, and a copy of
# the first range onto the second ended with TerminateProcess (taskkill /F)
# once its first chunk is written and its last is not. The caller sets
# `wine`, `cli`, `count` and `bytes` (count × 2100) and defines fail().

byte_at() { od -An -tx1 -j "$1" -N1 Anim.idx | tr -d ' '; }

make_two_ranges() {
  truncate -s "$bytes" Anim.idx
  head -c "$bytes" /dev/zero | tr '\0' '\377' >>Anim.idx
}

# The copy's standard output goes to $1.
cut_range_copy_short() {
  "$wine" "$cli" copy 200 $((200 + count)) --count "$count" >"$1" 2>/dev/null &
  local copying=$!
  for _ in $(seq 600); do
    [[ $(byte_at "$bytes") == 00 && $(byte_at $((2 * bytes - 1))) == ff ]] && break
    kill -0 "$copying" 2>/dev/null || break
    sleep 0.05
  done
  "$wine" taskkill /F /IM brennvik-cli.exe >/dev/null 2>&1 || true
  wait "$copying" || true
  [[ $(byte_at "$bytes") == 00 ]] || fail "the copy was ended before it wrote anything: nothing to undo"
  [[ $(byte_at $((2 * bytes - 1))) == ff ]] || fail "the copy ran to its end before it could be ended"
  [[ -s Anim.idx-history ]] || fail "no record beside the file after the copy was ended"
}
