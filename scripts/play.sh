#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on the bundled data.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" build -DZELVARO_TESTS=OFF -DZELVARO_BENCH=OFF
exec "$top/build/zelvaro" "$@"
