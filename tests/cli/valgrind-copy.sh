#!/usr/bin/env bash
# One copy by the command line under valgrind: no invalid access, no
# uninitialised value, no leak. (The C++ run-time's emergency exception pool,
# still reachable at exit, is not a leak.)
#   valgrind-copy.sh BRENNVIK-CLI MAKE-SAMPLE-INDEX
set -euo pipefail
cli=$(realpath "$1")
make_sample=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make_sample" Anim.idx
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  --show-leak-kinds=definite,indirect,possible "$cli" copy 401 950 >"$work/out"
[[ $(cat "$work/out") == "Усё!" ]] || { echo "FAIL: no copy" >&2; exit 1; }
echo "valgrind: clean"
