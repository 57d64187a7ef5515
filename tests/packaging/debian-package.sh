#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks what it holds and
# what it depends on, then uses it unpacked, as a user of the desktop would
# (a file manager's "Open with" on an Anim.idx elsewhere), without installing
# it over the machine's own packages.
#   debian-package.sh BUILD-DIR
set -euo pipefail
build=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/brennvik_*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/brennvik ./usr/bin/brennvik-cli ./usr/share/applications/brennvik.desktop \
            ./usr/share/icons/hicolor/32x32/apps/brennvik.png ./usr/share/man/man1/brennvik.1.gz \
            ./usr/share/man/man1/brennvik-cli.1.gz ./usr/share/metainfo/org.example.brennvik.metainfo.xml \
            ./usr/share/doc/brennvik/copyright ./usr/share/doc/brennvik/changelog.gz \
            ./usr/share/doc/brennvik/README.md ./usr/share/doc/brennvik/docs/GUIDE.md \
            ./usr/share/mime/packages/x-anim-idx.xml ./usr/share/bash-completion/completions/brennvik-cli; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 qt6-qpa-plugins; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-translations-l10n* ]] ||
  fail "the package does not recommend the toolkit's translations"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/brennvik.desktop"
for size in 48 64 128 256; do
  file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/brennvik.png" | grep -q "$size x $size" ||
    fail "no icon of $size pixels"
done
grep -q '<svg' "$work/root/usr/share/icons/hicolor/scalable/apps/brennvik.svg" || fail "no scalable icon"
file "$work/root/usr/share/icons/hicolor/32x32/apps/brennvik.png" | grep -q '32 x 32' ||
  fail "the icon is not 32 x 32"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.example.brennvik.metainfo.xml" >/dev/null ||
  fail "the AppStream metadata does not validate"
for page in brennvik brennvik-cli; do
  warnings=$(man --warnings -E UTF-8 -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "the manual page of $page: $warnings"
done
# Made in a UTF-8 locale: the Russian texts come through whole.
zcat "$work/root/usr/share/man/man1/brennvik-cli.1.gz" | grep -q '"Усё!"' ||
  fail "the manual page of brennvik-cli lost its Russian text"
# Made from --help: every command of the usage is in the page.
for command in copy status free map; do
  zcat "$work/root/usr/share/man/man1/brennvik-cli.1.gz" | grep -qx "$command" ||
    fail "the manual page of brennvik-cli does not show $command"
done
echo "package contents and dependencies checked"

# Debian's own checker: no error and no warning (a warning that cannot be
# mended would be overridden, with its reason, in the package's overrides).
# A lintian that is missing or cannot run fails the test too.
command -v lintian >/dev/null || fail "lintian is not installed"
status=0
findings=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
case $status in
  0) ;;
  1) fail "lintian: errors or warnings:
$findings" ;;
  *) fail "lintian did not run (status $status):
$findings" ;;
esac
grep -E '^(E|W):' <<<"$findings" && fail "lintian: errors or warnings"
echo "lintian: no errors or warnings"

# Used from the unpacked package, not installed: the machine's own
# packages, a Brennvik among them, stay as they are. The programs run from
# the unpacked tree; the desktop sees its file type and desktop entry
# through XDG_DATA_DIRS, with the caches that the installation's triggers
# (shared-mime-info's, desktop-file-utils') would make built there.
root=$work/root
export PATH="$root/usr/bin:$PATH"
"$root/usr/bin/brennvik-cli" --version | grep -qx "brennvik-cli [0-9.]*" || fail "--version"
mkdir "$work/folder"
cd "$work/folder"
"$build/tools/make-sample-index" Anim.idx
[[ $("$root/usr/bin/brennvik-cli" copy 401 950) == "Усё!" ]] || fail "the packaged program did not copy"
[[ $("$root/usr/bin/brennvik-cli" status 950) == "950 used" ]] || fail "the copy did not take"

# The desktop route. The user's settings and caches are the test's own; the
# desktop is one whose file type look-up goes through GIO, as GNOME's and
# most others' do.
update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications"
export XDG_DATA_DIRS="$root/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$work/types" "$work/мои данные"
for name in Anim.idx anim.IDX; do
  "$build/tools/make-sample-index" "$work/types/$name"
  type=$(xdg-mime query filetype "$work/types/$name")
  [[ $type == application/x-anim-idx ]] || fail "$name is of type '$type'"
done
offered=$(gio mime application/x-anim-idx 2>&1 || true)
grep -q brennvik.desktop <<<"$offered" || fail "Brennvik is not offered for Anim.idx: $offered"
[[ $(xdg-mime query default application/x-anim-idx) == brennvik.desktop ]] ||
  fail "Brennvik is not the default for Anim.idx: $(xdg-mime query default application/x-anim-idx)"

start_x_session
target="$work/мои данные/Anim.idx"
"$build/tools/make-sample-index" "$target"
cp "$target" "$work/expected"
dd if="$target" of="$work/expected" bs=2100 skip=201 seek=750 count=1 conv=notrunc status=none
cp Anim.idx "$work/folder-before"
gio open "$target" 2>"$work/gio.log" || { cat "$work/gio.log" >&2; fail "gio open failed"; }
copy_with_keys_and_close 401 950
cmp "$target" "$work/expected" || fail "the window opened through gio did not copy in its file's folder"
cmp Anim.idx "$work/folder-before" || fail "the Anim.idx of the folder gio was run in changed"
echo "opened through gio under the desktop's file type: the copy made in the file's folder"
