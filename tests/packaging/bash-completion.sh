#!/usr/bin/env bash
# The installed bash completion of brennvik-cli, sourced and asked the way
# bash asks it: COMP_WORDS and COMP_CWORD set, the function called, COMPREPLY
# read.
#   bash-completion.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
source "$work/root/usr/share/bash-completion/completions/brennvik-cli"
[[ $(complete -p brennvik-cli) == *"-F _brennvik_cli brennvik-cli" ]] || fail "not registered for brennvik-cli"

mkdir -p "$work/here/data/планы" "$work/here/dates" "$work/here/другие"
touch "$work/here/data.txt" "$work/here/data/plan.txt"
cd "$work/here"
# completes LINE EXPECTED...: the words of LINE, the last being completed
# (an empty last word when LINE ends in a blank), must give EXPECTED, sorted.
completes() {
  local line=$1
  shift
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _brennvik_cli brennvik-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got expected
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [[ $got == "$expected" ]] || fail "'$line': got '$got', not '$expected'"
  echo "ok: '$line'"
}
completes "brennvik-cli " copy apply undo history status free map
completes "brennvik-cli co" copy
completes "brennvik-cli u" undo
completes "brennvik-cli undo --" --directory --help --version --dry-run --forget
completes "brennvik-cli history --" --directory --help --version
completes "brennvik-cli a" apply
completes "brennvik-cli apply da" data data.txt dates
completes "brennvik-cli apply -" -C --directory --help --version --dry-run -n -
# A plan is read inside the -C folder, however the folder is given.
completes "brennvik-cli -C data apply --dry-run п" планы/
completes "brennvik-cli -C data apply pl" plan.txt
completes "brennvik-cli -Cdata apply pl" plan.txt
completes "brennvik-cli apply --directory = data pl" plan.txt
completes "brennvik-cli -C data apply $work/here/data." "$work/here/data.txt"
completes "brennvik-cli copy 401 950 --d" --directory --dry-run
completes "brennvik-cli -C data f" free
completes "brennvik-cli copy 401 950 --c" --count
completes "brennvik-cli map --" --directory --help --version --from --to --ascii
completes "brennvik-cli map -" -C --directory --help --version --from --to --ascii
completes "brennvik-cli status 401 --" --directory --help --version
completes "brennvik-cli free --count "
completes "brennvik-cli -C da" data dates
completes "brennvik-cli copy 1 2 --directory д" другие
completes "brennvik-cli --directory = da" data dates
