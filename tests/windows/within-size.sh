#!/usr/bin/env bash
# Each program handed to it, as downloaded, is within 512 KiB: it is one
# file with nothing to install beside it, and the old machines it still runs
# on are often given it on small media or slow links.
#   within-size.sh PROGRAM...
set -euo pipefail
most=$((512 * 1024))
status=0
for program; do
  size=$(stat -c %s "$program")
  echo "$(basename "$program"): $size bytes of $most"
  if ((size > most)); then
    echo "FAIL: $program is $((size - most)) bytes over" >&2
    status=1
  fi
done
exit "$status"
