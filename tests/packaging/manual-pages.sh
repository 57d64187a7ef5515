#!/usr/bin/env bash
# The manual pages in the build folder, rendered as man renders them: each
# command and option of brennvik-cli an entry of its own, none run into
# another's paragraph; the window's page names each item of its menu.
#   manual-pages.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
render() { LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>/dev/null; }

page=$(render "$build/man/brennvik-cli.1")
[[ -n $page ]] || fail "no page of brennvik-cli in $build/man"
# An entry's name begins its line at the section's indent (7), its words
# follow on that line or the next at the entries' indent (14).
for command in copy apply status free map undo history; do
  grep -Eq "^ {7}$command( |$)" <<<"$page" || fail "the command $command has no entry of its own"
done
for option in "-n, --dry-run" "-C, --directory=DIR" "-h, --help" "--version"; do
  grep -Fxq "       $option" <<<"$page" || fail "the option $option has no entry of its own"
done
# No entry runs on into the next one's name.
if grep -E "newest first.*(-n|--dry-run)|^ {14}history " <<<"$page"; then
  fail "the entry of history runs into another"
fi

window=$(render "$build/man/brennvik.1")
for item in "Свободные номера…" "Применить план…" "Копировать несколько блоков…" "Отменить последнее копирование"; do
  grep -Eq "^ {7}$item$" <<<"$window" || fail "the window's page has no entry for «$item»"
done
echo "the manual pages render with each entry separate"
