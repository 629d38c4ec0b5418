#!/usr/bin/env bash
# Checks the .deb that package.sh made in a build tree: check-package.sh <build dir>
# The desktop entry, the AppStream metadata, the man page and the package
# itself pass Debian's checkers, and the game unpacked into an empty root
# starts from there and finds its data by the installed layout alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$top/${1:?usage: check-package.sh <build dir>}" && pwd)
deb=$(ls "$dir"/zelvaro_*.deb)
fail=0
step() { echo "package: $*"; }
need() { command -v "$1" >/dev/null || { echo "package: $1 is missing; skipping its check"; return 1; }; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

if need desktop-file-validate; then
  step "desktop-file-validate"
  desktop-file-validate "$root"/usr/share/applications/*.desktop || fail=1
fi
if need appstreamcli; then
  step "appstreamcli validate"
  appstreamcli validate --no-net --explain "$root"/usr/share/metainfo/*.metainfo.xml || fail=1
fi
if need man; then
  step "man --warnings"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man6/zelvaro.6.gz" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then echo "$warnings"; fail=1; fi
fi
if need lintian; then
  step "lintian"
  # Errors fail; warnings are listed in the README.
  lintian --tag-display-limit 0 "$deb" 2>/dev/null | tee "$dir/lintian.txt" || true
  if grep -q '^E:' "$dir/lintian.txt"; then fail=1; fi
fi

step "unpacked game: --version and --benchmark, data found by the installed layout"
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
version=$(cd / && env -u ZELVARO_DATA ZELVARO_HOME="$home" "$root/usr/games/zelvaro" --version)
echo "$version"
[ -n "$version" ] || fail=1
if (cd "$home" && env -u ZELVARO_DATA ZELVARO_HOME="$home" timeout 300 "$root/usr/games/zelvaro" --benchmark forest_run \
      >"$dir/package-benchmark.txt" 2>&1); then
  grep -i "frames" "$dir/package-benchmark.txt" | tail -3 || true
  if ! grep -q "$root/usr/share/games/zelvaro" "$home/.zelvaro-v1/options"; then
    echo "package: the unpacked game did not use its own data directory"; fail=1
  fi
else
  cat "$dir/package-benchmark.txt"; fail=1
fi
exit $fail
