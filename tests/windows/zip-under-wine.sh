#!/usr/bin/env bash
# The download as a user gets it: the zip holds one folder with Brennvik.exe,
# brennvik-cli.exe, README.txt and LICENSE.txt (UTF-8, every line ended with
# CR LF, the licence the repository's), and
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
wanted=$(printf '%s\n' "$folder/" "$folder/Brennvik.exe" "$folder/README.txt" "$folder/brennvik-cli.exe" "$folder/LICENSE.txt" | sort)
[[ $listed == "$wanted" || $listed == "$(grep -v '/$' <<<"$wanted")" ]] || fail "the zip holds
$listed"
unzip -q "$zip" -d "$unpacked"
for text in README.txt LICENSE.txt; do
  file=$unpacked/$folder/$text
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null || fail "$text is not UTF-8"
  [[ $(grep -c $'\r$' "$file") == "$(wc -l <"$file")" && $(tail -c 2 "$file" | od -An -c | tr -d ' ') == '\r\n' ]] ||
    fail "$text has lines not ended with CR LF"
done
grep -q 'brennvik-cli copy' "$unpacked/$folder/README.txt" || fail "README.txt does not show the command line"
grep -q 'Brennvik.exe' "$unpacked/$folder/README.txt" || fail "README.txt does not say how to open a file"
tr -d '\r' <"$unpacked/$folder/LICENSE.txt" | cmp - "$here/../../LICENSE" || fail "LICENSE.txt is not the licence"

"$here/cli-under-wine.sh" "$wine" "$unpacked/$folder/brennvik-cli.exe" "$make_sample"
"$here/window-under-wine.sh" "$wine" "$unpacked/$folder/Brennvik.exe" "$make_sample" "$probe"
echo "$folder.zip: contents and README.txt as they should be; its programs work"
