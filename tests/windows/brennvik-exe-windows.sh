# Sourced by the tests of Brennvik.exe under Wine, once `main` may be set:
# the window and its messages share the caption "Brennvik" (the title taken
# from Brennvik.exe); a message is a visible "Brennvik" that is not `main`.
# The caller defines fail().
windows_named() { xdotool search --onlyvisible --name '^Brennvik$' 2>/dev/null || true; }
wait_for_main() {
  for _ in $(seq 600); do
    local id
    id=$(windows_named | head -1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "the window did not appear"
}
wait_for_message() {
  for _ in $(seq 300); do
    local id
    for id in $(windows_named); do [[ $id != "$main" ]] && { echo "$id"; return 0; }; done
    sleep 0.1
  done
  fail "no message window"
}
wait_until_only_main() {
  for _ in $(seq 300); do
    [[ $(windows_named | grep -vc "^$main\$") -eq 0 ]] && return 0
    sleep 0.1
  done
  fail "the message window did not close"
}
message_is_up() { [[ $(windows_named | grep -vc "^$main\$") -gt 0 ]]; }
