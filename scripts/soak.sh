#!/usr/bin/env bash
# The soak: HEADLESS races (default 1000) through the race rig (every bundled
# course, one to four computer opponents of every difficulty, all three
# conditions, wind on and off), then GAME whole races (default 50) through
# the real game's menus back to back (scripts/soak.tcl), with what each leaves
# behind counted: objects in the hierarchy, file descriptors, GL textures and
# display lists, playing sound channels, resident memory.
#
#   scripts/soak.sh [HEADLESS] [GAME]
#
# Uses build-asan/ when it has the programs, else build/ (ZELVARO_TREE=DIR
# chooses). Without DISPLAY a private Xvfb is started (:183 to :189). Fails
# when the rig's races leave objects or descriptors behind, when a later race
# through the game leaves more descriptors, textures, display lists, sound
# channels or objects than the first race on the same course (beyond the few
# objects and a display list a race's course of events changes), or on a
# crash, sanitizer report or leak.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
headless=${1:-1000}
races=${2:-50}
tree=${ZELVARO_TREE:-}
if [ -z "$tree" ]; then
  if [ -x "$top/build-asan/tests/test_ai" ] && [ -x "$top/build-asan/zelvaro" ]; then tree=$top/build-asan; else tree=$top/build; fi
fi
# shellcheck source=game-env.sh
source "$top/scripts/game-env.sh"
status=0

if [ "$headless" -gt 0 ]; then
  echo "soak: $headless headless races through the race rig ($tree/tests/test_ai)"
  start=$SECONDS
  ZELVARO_SOAK_RACES=$headless "$tree/tests/test_ai" --gtest_filter='Soak.*' >"$work/headless.log" 2>&1 || status=1
  grep '^soak:' "$work/headless.log"
  [ "$status" -eq 0 ] || tail -n 40 "$work/headless.log"
  echo "soak: headless races took $((SECONDS - start)) s"
fi

if [ "$races" -gt 0 ]; then
  echo "soak: $races races through the game ($tree/zelvaro)"
  export ZELVARO_HOME=$work/home
  mkdir -p "$ZELVARO_HOME/.zelvaro-v1" "$work/cwd"
  cat >"$ZELVARO_HOME/.zelvaro-v1/options" <<'EOF'
namespace eval ZelvaroConfig {
set fullscreen 0
set do_intro_animation 0
}
EOF
  start=$SECONDS
  (cd "$work/cwd" && ZELVARO_TEST_SCRIPT="$top/scripts/soak.tcl" ZV_SOAK_RACES=$races \
     timeout -s KILL $((races * 400 + 300)) "$tree/zelvaro" >"$work/game.log" 2>&1)
  game_status=$?
  grep '^soak:' "$work/game.log"
  echo "soak: the game's races took $((SECONDS - start)) s, status $game_status"
  if [ "$game_status" -ne 0 ] || ! grep -q '^soak: done' "$work/game.log" ||
     grep -q 'ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:\|internal error' "$work/game.log"; then
    status=1
    tail -n 60 "$work/game.log"
  fi
  # Every race against the first race on the same course: nothing more may be held.
  awk '
    /^soak: race [1-9]/ {
      match($0, /course \{[^}]*\}/); course = substr($0, RSTART + 8, RLENGTH - 9)
      match($0, /resources \{[^}]*\}/); split(substr($0, RSTART + 11, RLENGTH - 12), f, " ")
      for (i = 1; i < 12; i += 2) value[f[i]] = f[i + 1]
      if (!(course in first)) {
        first[course] = 1
        for (k in value) base[course, k] = value[k]
        if (!rss_first) rss_first = value["rss_kb"]
      } else {
        # A race changes a few objects (herring taken, octree cells) and a display list by its course of events.
        split("fds textures lists channels objects", keys, " ")
        split("0 0 4 0 40", slack, " ")
        for (j in keys) {
          k = keys[j]
          if (value[k] > base[course, k] + slack[j]) { printf "soak: %s grew on %s: %s -> %s\n", k, course, base[course, k], value[k]; bad = 1 }
        }
      }
      rss_last = value["rss_kb"]
    }
    END {
      printf "soak: resident memory after the first race %s kB, after the last %s kB\n", rss_first, rss_last
      exit bad
    }' "$work/game.log" || status=1
fi
[ "$status" -eq 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit "$status"
