#!/usr/bin/env bash
# scripts/with-32-bit-wine stopped by INT, TERM and HUP (sent to its whole
# process group, as a terminal sends them) after it mounted binfmt_misc,
# after it registered its interpreter, and while it installs wine32; and
# once let run to a SKIPPED end. Each time the mount, the binfmt_misc
# entries, /run and the foreign architectures must be as before.
#   with-32-bit-wine-interrupted.sh SCRIPT EXIT-42
# Stand-ins through PATH make it take the qemu route whatever this kernel
# runs, hold it at each stage, and keep apt and dpkg from changing anything:
# qemu is EXIT-42, an interpreter that only says 32-bit code runs. Needs
# root (exit 77 without).
set -euo pipefail
[[ $(id -u) -eq 0 ]] || { echo "SKIPPED: changing binfmt_misc needs root"; exit 77; }
script=$(realpath "$1")
exit42=$(realpath "$2")
binfmt=/proc/sys/fs/binfmt_misc
work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }

mounted() { grep -q " $binfmt binfmt_misc " /proc/mounts; }
# What the route may change, as it stands.
state() {
  if mounted; then echo mounted; ls "$binfmt"; fi
  ls -d /run/brennvik-qemu.* 2>/dev/null || true
  dpkg --print-foreign-architectures
}
before=$(state)
was_mounted=
mounted && was_mounted=yes
# Entries and folders that were there before, left by a run that was
# killed outright, are another run's: never taken for this test's, never
# removed by it.
compgen -G "$binfmt/brennvik-qemu-*" >"$work/found" || true
compgen -G "/run/brennvik-qemu.*" >>"$work/found" || true
ours() { [[ -e $1 ]] && ! grep -qxF -- "$1" "$work/found"; }
# Whatever a failing run left is taken away, so that the machine is left
# as it was found.
tidy() {
  local entry
  for entry in "$binfmt"/brennvik-qemu-*; do ours "$entry" && echo -1 >"$entry"; done
  for entry in /run/brennvik-qemu.*; do ours "$entry" && rm -rf "$entry"; done
  if [[ -z $was_mounted ]] && mounted; then umount "$binfmt"; fi
  rm -rf "$work"
}
trap tidy EXIT

mkdir -p "$work/tree/scripts" "$work/tree/build-qemu" "$work/stubs"
cp "$script" "$work/tree/scripts/"
cp "$exit42" "$work/tree/build-qemu/qemu-i386"
stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/stubs/$1"; chmod +x "$work/stubs/$1"; }
# Holds the route where STOP_AT says, telling the test it got there.
hold="touch '$work/reached'; exec sleep 60"
registered="for entry in $binfmt/brennvik-qemu-*; do [[ -e \$entry ]] && ! grep -qxF -- \"\$entry\" '$work/found' && break; entry=; done; [[ -n \$entry ]]"
stub install "[[ \$STOP_AT == mounted ]] && { $hold; }; exec /usr/bin/install \"\$@\""
# The first look at 32-bit code says this kernel runs none, until the
# stand-in interpreter is registered.
stub timeout "if $registered; then [[ \$STOP_AT == registered ]] && { $hold; }; exec /usr/bin/timeout \"\$@\"; fi
[[ \${2:-} == */exit42 ]] && exit 1
exec /usr/bin/timeout \"\$@\""
stub dpkg-query "exit 0"
stub dpkg "case \$1 in
--print-foreign-architectures) ;;
--add-architecture|--remove-architecture) echo \"\$1\" >>'$work/dpkg.log' ;;
*) exec /usr/bin/dpkg \"\$@\" ;;
esac"
stub apt-get "case \"\$*\" in
*install*) [[ \$STOP_AT == installing ]] && { $hold; }; exit 100 ;;
esac"

run() { # STOP_AT SIGNAL
  rm -f "$work/reached" "$work/dpkg.log"
  # A background job of a script starts with SIGINT ignored; a terminal's
  # job does not.
  STOP_AT=$1 PATH="$work/stubs:$PATH" setsid env --default-signal=INT,QUIT \
    "$work/tree/scripts/with-32-bit-wine" --probe "$work/none.exe" true \
    >"$work/out" 2>&1 &
  local pid=$! status=0
  if [[ $1 != none ]]; then
    for _ in $(seq 200); do [[ -e $work/reached ]] && break; sleep 0.1; done
    [[ -e $work/reached ]] || fail "never reached '$1': $(cat "$work/out")"
    kill "-$2" -- "-$pid"
  fi
  wait "$pid" || status=$?
  local after
  after=$(state)
  [[ $after == "$before" ]] || fail "stopped by $2 at '$1', the machine is not as it was:
before:
$before
after:
$after"
  local architecture
  architecture=$(tr '\n' ' ' <"$work/dpkg.log" 2>/dev/null || true)
  [[ -z $architecture || $architecture == "--add-architecture --remove-architecture " ]] ||
    fail "stopped by $2 at '$1': the i386 architecture was not taken back ($architecture)"
  if [[ $1 == installing && -z $architecture ]]; then fail "the install was never reached"; fi
  echo "ok: $2 at '$1' (status $status, $SECONDS s)"
}

for signal in INT TERM HUP; do
  for stage in mounted registered installing; do
    run "$stage" "$signal"
  done
done
run none ""
grep -q '^SKIPPED: the 32-bit Windows programs were not run: wine32:i386 could not be installed$' "$work/out" ||
  fail "let run, it did not end SKIPPED: $(cat "$work/out")"
echo "ok: SKIPPED"
