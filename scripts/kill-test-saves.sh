#!/usr/bin/env bash
# Kills a process writing the saved games and high scores at a thousand random
# moments (or as many as given) and checks after each kill that every file is
# whole: the old or the new content, never missing or cut short.
# Usage: scripts/kill-test-saves.sh [rounds] [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1000}
build=${2:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target test_config
ZELVARO_SAVE_KILL_ROUNDS=$rounds "$build/tests/test_config" \
  --gtest_filter='SaveTest.KilledWriterNeverLeavesAMissingOrTruncatedFile'
