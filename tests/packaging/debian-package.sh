#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks what it holds and
# what it depends on, then installs it, uses it and removes it again.
#   debian-package.sh BUILD-DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/brennvik_*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/brennvik ./usr/bin/brennvik-cli ./usr/share/applications/brennvik.desktop \
            ./usr/share/icons/hicolor/32x32/apps/brennvik.png; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 qt6-qpa-plugins; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/brennvik.desktop"
file "$work/root/usr/share/icons/hicolor/32x32/apps/brennvik.png" | grep -q '32 x 32' ||
  fail "the icon is not 32 x 32"
echo "package contents and dependencies checked"

if [[ $(id -u) -ne 0 ]]; then
  echo "not root: installing the package is left out"
  exit 77
fi
if dpkg-query -W -f='${Status}' brennvik 2>/dev/null | grep -q 'install ok installed'; then
  echo "a brennvik package is installed already; it is left alone"
  exit 77
fi
trap 'dpkg -r brennvik >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg -i "$deb" >/dev/null

/usr/bin/brennvik-cli --version | grep -qx "brennvik-cli [0-9.]*" || fail "--version"
mkdir "$work/folder"
cd "$work/folder"
"$build/tools/make-sample-index" Anim.idx
[[ $(/usr/bin/brennvik-cli copy 401 950) == "Усё!" ]] || fail "the installed program did not copy"
[[ $(/usr/bin/brennvik-cli status 950) == "950 used" ]] || fail "the copy did not take"

dpkg -r brennvik >/dev/null
[[ ! -e /usr/bin/brennvik-cli ]] || fail "removing the package left the program behind"
echo "installed, used and removed"
