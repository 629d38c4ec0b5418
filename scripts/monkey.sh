#!/usr/bin/env bash
# The monkey test: the real game driven by random keys, pointer moves,
# clicks, drags, resizes and close requests (scripts/monkey.tcl) for SECONDS
# (default 1800) from SEED (default: the time). A run that ends (a quit, a
# close request) is followed by the next, with the next seed, on the same
# per-user directory, until the time is used up.
#
#   scripts/monkey.sh [SECONDS] [SEED]
#
# The game is ZELVARO_GAME, else build-asan/zelvaro when it exists, else
# build/zelvaro; its data is the data beside it (or ZELVARO_DATA). Without
# DISPLAY a private Xvfb is started (:183 to :189). It fails on a crash, a
# sanitizer report or leak, "internal error", a fatal error, a hang (no timer
# of the script ran for ZV_MONKEY_HANG_MS, default 30000, or a run outlived
# its time by 120 s) or a mode held for ZV_MONKEY_STUCK_SECONDS (default 180),
# and prints the seed, the replay command, the tail of the failing run's
# actions and the modes reached with how often.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
seed=${2:-$(date +%s)}
game=${ZELVARO_GAME:-}
if [ -z "$game" ]; then
  if [ -x "$top/build-asan/zelvaro" ]; then game=$top/build-asan/zelvaro; else game=$top/build/zelvaro; fi
fi
[ -x "$game" ] || { echo "monkey: no game at $game (build it first)" >&2; exit 2; }

tree=$(dirname "$game")
# shellcheck source=game-env.sh
source "$top/scripts/game-env.sh"
export ZELVARO_HOME=$work/home
mkdir -p "$ZELVARO_HOME/.zelvaro-v1" "$work/cwd"
# A window the size of the interface, no intro animation to sit through.
cat >"$ZELVARO_HOME/.zelvaro-v1/options" <<'EOF'
namespace eval ZelvaroConfig {
set fullscreen 0
set x_resolution 640
set y_resolution 480
set do_intro_animation 0
}
EOF

echo "monkey: game $game, $seconds s from seed $seed"
echo "monkey: replay with: scripts/monkey.sh $seconds $seed"
start=$SECONDS
run=0
failed=""
modes_log=$work/modes
: >"$modes_log"
while [ $((SECONDS - start)) -lt "$seconds" ] && [ -z "$failed" ]; do
  run=$((run + 1))
  left=$((seconds - (SECONDS - start)))
  [ "$left" -lt 5 ] && left=5
  run_seed=$((seed * 1000 + run))
  log=$work/run$run.log
  began=$SECONDS
  (cd "$work/cwd" && ZELVARO_TEST_SCRIPT="$top/scripts/monkey.tcl" ZV_MONKEY_SEED=$run_seed \
     ZV_MONKEY_SECONDS=$left timeout -s KILL $((left + 120)) "$game" >"$log" 2>&1)
  status=$?
  grep -o '^monkey: mode [0-9]*' "$log" | awk '{ print $3 }' >>"$modes_log"
  how="ended"
  grep -q '^monkey: time is up' "$log" && how="time up"
  grep -q '^monkey: act close' "$log" && how="close request"
  tail -n 3 "$log" | grep -q 'act key \(escape\|q\) release' && how="quit"
  echo "monkey: run $run (seed $run_seed): $how after $((SECONDS - began)) s, status $status"
  if [ "$status" -eq 137 ]; then failed="hang: the run outlived its time and was killed"
  elif grep -q '^monkey: FAIL' "$log"; then failed=$(grep -m1 '^monkey: FAIL' "$log")
  elif grep -q 'ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:' "$log"; then failed="sanitizer report"
  elif grep -qi 'internal error' "$log"; then failed="internal error"
  elif grep -q '^\*\*\* zelvaro error' "$log"; then failed=$(grep -m1 '^\*\*\* zelvaro error' "$log")
  elif [ "$status" -ne 0 ]; then failed="exit status $status"
  fi
  grep -h '^monkey: slowest frame' "$log" | tail -n 1 | sed "s/^/monkey: run $run: /"
  if [ -n "$failed" ]; then
    echo "monkey: FAILED in run $run (seed $run_seed): $failed"
    echo "monkey: replay with: scripts/monkey.sh $seconds $seed  (this run alone: ZV_MONKEY_SEED=$run_seed ZELVARO_TEST_SCRIPT=scripts/monkey.tcl $game)"
    echo "--- the run's last 60 lines ---"
    tail -n 60 "$log"
  fi
done

echo "monkey: $run runs in $((SECONDS - start)) s; modes reached (mode: entries):"
sort -n "$modes_log" | uniq -c | awk '{ printf "  %s: %s\n", $2, $1 }'
[ -z "$failed" ] || exit 1
echo "monkey: passed"
