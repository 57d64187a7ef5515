#!/usr/bin/env bash
# Runs a command inside a private X server with a window manager, for test
# programs that make windows of their own.
#   with-x-server.sh COMMAND [ARGUMENT...]
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/x-session.sh"
start_x_session
"$@"
