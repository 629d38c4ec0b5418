#!/usr/bin/env bash
# Configures the sanitizer tree build-asan/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage hooks, so one engine
# build serves the tests and the fuzz targets. Extra arguments go to cmake.
# A tree configured earlier with another compiler is configured afresh
# (CMake cannot change the compiler of a tree).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-asan"
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
  echo "sanitizer-tree.sh: build-asan was made with another compiler; configuring it afresh with clang" >&2
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=true
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZELVARO_SANITIZE=ON "$@" >/dev/null
