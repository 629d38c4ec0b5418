#!/usr/bin/env bash
# Builds the Debian package zelvaro_<version>_<arch>.deb: package.sh [build dir]
# (default build-pkg, an optimised tree of its own). The tree is configured for
# the /usr prefix, built, and packed by CPack; the .deb lands in the tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-pkg}
"$top/scripts/install-deps.sh"
if [ -e "$top/$dir/CMakeCache.txt" ]; then
  # An existing tree keeps its own build type (build.sh would otherwise set its default).
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$top/$dir/CMakeCache.txt")
  "$top/scripts/build.sh" "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}"
else
  "$top/scripts/build.sh" "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
    -DZELVARO_TESTS=OFF -DZELVARO_BENCH=OFF
fi
cd "$top/$dir"
rm -f zelvaro_*.deb
cpack -G DEB >/dev/null
ls "$top/$dir"/zelvaro_*.deb
