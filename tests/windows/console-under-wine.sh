#!/usr/bin/env bash
# brennvik-cli.exe in a real console under Wine (a terminal of its own, so
# that Wine gives the programs a console): the console's code page is the
# one it was before every run, whichever way the run ends (refused, an
# error, a usage error, a folder that is not there: the program never
# changes it, so no Ctrl-C can leave it changed either); Cyrillic text reads
# right in the console and as UTF-8 in a file it is sent to.
#   console-under-wine.sh WINE BRENNVIK-CLI.EXE FORM-PROBE.EXE
set -euo pipefail
wine=$1
cli=$(realpath "$2")
probe=$(realpath "$3")
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
win() { echo "Z:${1//\//\\}"; }

# Blocks 200 and 201, both in use.
head -c 4200 /dev/zero >Anim.idx

# One console session: cmd runs the commands in a terminal; each of ours
# is followed by the console's code page. The terminal's output, without
# its control sequences, goes to $work/screen.
in_console() {
  script -qfc "\"$wine\" cmd /c \"$1\"" /dev/null </dev/null | sed 's/\x1b\[[^a-zA-Z]*[a-zA-Z]//g' | tr -d '\r' >"$work/screen"
}
cli_w=$(win "$cli") probe_w=$(win "$probe")
in_console "chcp 866 & $probe_w code-page & $cli_w copy 200 201 & $probe_w code-page & $cli_w status x & $probe_w code-page & $cli_w copy 200 & $probe_w code-page & $cli_w -C nowhere status 200 & $probe_w code-page & $cli_w status 200 >out.txt & $probe_w code-page"
pages=$(grep -xE '[0-9]+' "$work/screen" | sort -u)
[[ $pages == 866 ]] || fail "the code page changed: $(tr '\n' ' ' <"$work/screen")"
grep -qx 'Новый блок используется!' "$work/screen" || fail "the refusal does not read right in the console: $(cat "$work/screen")"
[[ $(tr -d '\r' <out.txt) == "200 used" ]] || fail "redirected output: $(cat out.txt)"
# A long text (20,000 lines, far past one piece of the console's) arrives
# whole, in order.
mkdir long
head -c $((20000 * 2100)) /dev/zero | tr '\0' '\377' >long/Anim.idx
in_console "$cli_w -C long free --count 20000"
[[ $(grep -cxE '[0-9]+' "$work/screen") -eq 20000 && $(grep -xE '[0-9]+' "$work/screen" | tail -1) == 20199 ]] ||
  fail "a long list in the console: $(grep -cxE '[0-9]+' "$work/screen") lines, the last $(tail -1 "$work/screen")"
echo "code page 866 before and after a refusal, an error, a usage error, a folder error and a redirected run;"
echo "a list of 20,000 lines whole in the console"
