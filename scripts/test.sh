#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite on a
# plain build, then again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

# Tests that open a window share one virtual display when none is given.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  num=99
  while [ -e "/tmp/.X$num-lock" ] || [ -e "/tmp/.X11-unix/X$num" ]; do num=$((num + 1)); done
  Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done
  export DISPLAY=":$num"
fi
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1

jobs=$(nproc)
"$top/scripts/build.sh" build
(cd "$top/build" && ctest --output-on-failure -j "$jobs" --timeout 300)

"$top/scripts/build.sh" build-asan -DZELVARO_SANITIZE=ON -DZELVARO_BENCH=OFF
(cd "$top/build-asan" && ctest --output-on-failure -j "$jobs" --timeout 600 )

# Every fuzz target for 20 s on its corpus; a finding fails the run and is kept in build/fuzz/crashes.
"$top/scripts/fuzz.sh" 20
