#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer tree (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, leak detection) and runs every test in it, then
# every fuzz target for 20 s on the same engine build. Ends with the time of
# each stage (wall clock and the CPU time of its processes; on a shared
# machine the CPU time varies less).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# One row per finished stage: name, wall seconds, CPU seconds, result.
stage_rows=()
times_file=$(mktemp)
cpu_of_children() {
  # The second line of `times` is the user and system time of the finished
  # children; `times` must run in this shell, not in a command substitution.
  times >"$times_file"
  sed -n 2p "$times_file" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.1f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}
stage() {
  local name=$1; shift
  local start=$SECONDS status=0
  cpu_of_children >"$times_file.0"
  "$@" || status=$?
  cpu_of_children >"$times_file.1"
  local cpu
  cpu=$(awk -v a="$(cat "$times_file.1")" -v b="$(cat "$times_file.0")" 'BEGIN { printf "%.0f", a - b }')
  stage_rows+=("$(printf '%-34s %7s %7s  %s' "$name" "$((SECONDS - start))" "$cpu" \
                  "$([ "$status" -eq 0 ] && echo ok || echo "FAILED ($status)")")")
  return "$status"
}
print_stages() {
  echo
  echo "Stage times (seconds; CPU = user + system of the stage's processes):"
  printf '%-34s %7s %7s  %s\n' stage wall CPU result
  local row
  for row in "${stage_rows[@]}"; do echo "$row"; done
  printf '%-34s %7s\n' total "$SECONDS"
}

xvfb_pid=""
finish() {
  local status=$?
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -f "$times_file" "$times_file.0" "$times_file.1"
  print_stages
  exit "$status"
}
trap finish EXIT

stage "package install" "$top/scripts/install-deps.sh"

# Tests that open a window share one virtual display when none is given.
if [ -z "${DISPLAY:-}" ]; then
  num=99
  while [ -e "/tmp/.X$num-lock" ] || [ -e "/tmp/.X11-unix/X$num" ]; do num=$((num + 1)); done
  Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done
  export DISPLAY=":$num"
fi
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
# Leaks fail the run; tests/lsan.supp lists the third-party libraries' own.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=true

# The one build: engine, game, tools, tests, benchmarks and fuzz targets, all
# under the sanitizers. Every test runs here; the optimised tree of
# scripts/play.sh and the benchmarks is not needed to check anything.
stage "configure build-asan" "$top/scripts/sanitizer-tree.sh" -DZELVARO_TESTS=ON -DZELVARO_BENCH=ON
stage "build build-asan" cmake --build "$top/build-asan" -j "$jobs"
# Libraries stay loaded in every test and every program a test starts, so
# LeakSanitizer can name the libraries whose leaks lsan.supp lists.
run_tests() {
  local status=0
  env LD_PRELOAD="$top/build-asan/tests/libzv_keep_loaded.so" \
    ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 600 || status=$?
  [ "$status" -eq 0 ] && return 0
  # The parallel log interleaves hundreds of tests: repeat the end of each
  # failure's output here, then run the failures once more, one at a time,
  # to tell a steady fault from one that depends on what ran beside it.
  local log="$top/build-asan/Testing/Temporary/LastTest.log" name
  while read -r name; do
    echo
    echo "=== output of the failed test $name (its last 40 lines) ==="
    awk -v t="$name" '$0 ~ "^[0-9]+/[0-9]+ Testing: " { on = ($3 == t) } on' "$log" |
      sed -n '/^Output:/,/^<end of output>/p' | tail -n 40
  done < <(sed 's/^[0-9]*://' "$top/build-asan/Testing/Temporary/LastTestsFailed.log")
  echo
  echo "=== the failed tests once more, one at a time ==="
  env LD_PRELOAD="$top/build-asan/tests/libzv_keep_loaded.so" \
    ctest --test-dir "$top/build-asan" --rerun-failed --output-on-failure --timeout 600 || true
  return "$status"
}
overall=0
stage "tests build-asan" run_tests || overall=1

# The Debian package from an optimised tree of its own (the game and its data
# only), checked by Debian's tools and started from where it was unpacked.
stage "package build-pkg" "$top/scripts/package.sh" build-pkg &&
  stage "package checks" "$top/scripts/check-package.sh" build-pkg || overall=1

# Every fuzz target for 20 s on its corpus; a finding fails the run and is kept in build-asan/fuzz/crashes.
stage "fuzz (20 s per target)" "$top/scripts/fuzz.sh" 20 || overall=1
exit "$overall"
