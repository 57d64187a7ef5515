#!/usr/bin/env bash
# The download as a user gets it: the zip holds one folder with Brennvik.exe,
# brennvik-cli.exe and README.txt (UTF-8, every line ended with CR LF), and
# the programs unpacked from it work under Wine: a copy made and refused from
# the command line and in the window.
#   zip-under-wine.sh WINE ZIP MAKE-SAMPLE-INDEX.EXE FORM-PROBE.EXE
set -euo pipefail
wine=$1
zip=$(realpath "$2")
make_sample=$(realpath "$3")
probe=$(realpath "$4")
here=$(dirname "${BASH_SOURCE[0]}")
export WINEDEBUG=-all
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

folder=$(basename "$zip" .zip)
listed=$(unzip -Z1 "$zip" | sort)
wanted=$(printf '%s\n' "$folder/" "$folder/Brennvik.exe" "$folder/README.txt" "$folder/brennvik-cli.exe" | sort)
[[ $listed == "$wanted" || $listed == "$(grep -v '/$' <<<"$wanted")" ]] || fail "the zip holds
$listed"
unzip -q "$zip" -d "$unpacked"
readme=$unpacked/$folder/README.txt
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "README.txt is not UTF-8"
[[ $(grep -c $'\r$' "$readme") == "$(wc -l <"$readme")" && $(tail -c 2 "$readme" | od -An -c | tr -d ' ') == '\r\n' ]] ||
  fail "README.txt has lines not ended with CR LF"
grep -q 'brennvik-cli copy' "$readme" || fail "README.txt does not show the command line"

"$here/cli-under-wine.sh" "$wine" "$unpacked/$folder/brennvik-cli.exe" "$make_sample"
"$here/window-under-wine.sh" "$wine" "$unpacked/$folder/Brennvik.exe" "$make_sample" "$probe"
echo "$folder.zip: contents and README.txt as they should be; its programs work"
