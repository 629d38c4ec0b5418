#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 600) each, one after the other
# under nice, each with its seeds (made by the build from the data tree and the
# test fixtures), its corpus and its format's dictionary; then prints per
# target the executions of this run and the executions accumulated since its
# last finding.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 20 model png
#
# The targets are built by the sanitizer tree (build-asan, clang; see
# scripts/sanitizer-tree.sh), linking the engine the sanitizer tests run.
# The corpus (build-asan/fuzz/corpus/<target>) and the running total
# (build-asan/fuzz/totals/<target>: executions and seconds) stay in the build tree,
# so later runs go on where earlier ones stopped. With ZELVARO_FUZZ_GOAL=N a
# target whose total has reached N executions is skipped and the others stop
# once they reach it (SECONDS stays the limit of one run).
#
# Any crash, leak, timeout (10 s per input), out-of-memory (1 GB), sanitizer
# report or failed check fails the run and sets the target's total back to
# zero; the input that caused it is left in build-asan/fuzz/crashes/<target>/ and
# the log in build-asan/fuzz/logs/<target>.log. Rerun one input with
#   build-asan/fuzz/fuzz_<target> build-asan/fuzz/crashes/<target>/<file>
# Needs clang. ZELVARO_FUZZ_JOBS sets
# how many targets run at once (default 1: the machine is shared).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build="$top/build-asan"
fuzz="$build/fuzz"
jobs=${ZELVARO_FUZZ_JOBS:-1}
goal=${ZELVARO_FUZZ_GOAL:-0}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: no clang++ found; install clang and libclang-rt-14-dev" >&2
  exit 1
fi
"$top/scripts/sanitizer-tree.sh"
cmake --build "$build" -j 2 --target zelvaro_fuzz >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for exe in "$fuzz"/fuzz_*; do [ -x "$exe" ] && targets+=("${exe##*/fuzz_}"); done
fi

# The total file holds "<executions> <seconds>" accumulated since the last finding.
total_of() { cat "$fuzz/totals/$1" 2>/dev/null || echo "0 0"; }
row() { printf '%-12s %8s %12s %8s %6s %6s %14s %9s  %s\n' "$@"; }

# Runs one target, updates its total at once (an interrupted series keeps what
# the finished runs reached) and leaves its report row in logs/<target>.row.
run_one() {
  local t=$1
  local log="$fuzz/logs/$t.log"
  local done_execs done_secs
  read -r done_execs done_secs < <(total_of "$t")
  local runs=-1
  if [ "$goal" -gt 0 ]; then
    runs=$((goal - done_execs))
    if [ "$runs" -le 0 ]; then
      row "$t" - - - - - "$done_execs" "$done_secs" "goal reached" >"$fuzz/logs/$t.row"
      return 0
    fi
  fi
  mkdir -p "$fuzz/corpus/$t" "$fuzz/crashes/$t"
  local status=0
  # The first directory receives the new inputs; the seeds stay as built.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 19 "$fuzz/fuzz_$t" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=1024 \
      -dict="$fuzz/dicts/$t.dict" -artifact_prefix="$fuzz/crashes/$t/" -print_final_stats=1 \
      "$fuzz/corpus/$t" "$fuzz/seeds/$t" >"$log" 2>&1 || status=$?
  local execs rate cov ft secs result=ok
  # A run that ends in a finding has no "Done" line (and maybe no coverage
  # lines): a missing figure must not end this function before the total is
  # set back and the row written.
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$({ grep -ao 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  ft=$({ grep -ao 'ft: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  secs=$({ grep -ao 'Done [0-9]* runs in [0-9]* second' "$log" || true; } | tail -1 | awk '{print $5}')
  if [ "$status" -ne 0 ] || grep -aqE '^==[0-9]+==ERROR|^SUMMARY: |runtime error:' "$log"; then
    result="FAILED (see $log)"
    done_execs=0
    done_secs=0
  else
    done_execs=$((done_execs + ${execs:-0}))
    done_secs=$((done_secs + ${secs:-$seconds}))
  fi
  echo "$done_execs $done_secs" >"$fuzz/totals/$t"
  row "$t" "${secs:-?}" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$done_execs" "$done_secs" "$result" \
    >"$fuzz/logs/$t.row"
  [ "$result" = ok ]
}

mkdir -p "$fuzz/logs" "$fuzz/totals"
declare -A pid_of
for t in "${targets[@]}"; do
  [ -x "$fuzz/fuzz_$t" ] || { echo "fuzz.sh: no target '$t'" >&2; exit 1; }
  rm -f "$fuzz/logs/$t.row"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
  pid_of[$t]=$!
done

ok_count=0
failed_count=0
row target seconds executions exec/s cov ft total-execs total-s result
for t in "${targets[@]}"; do
  if wait "${pid_of[$t]}"; then ok_count=$((ok_count + 1)); else failed_count=$((failed_count + 1)); fi
  cat "$fuzz/logs/$t.row" 2>/dev/null || row "$t" "?" "?" "?" "?" "?" "?" "?" "FAILED (no report)"
done
echo "fuzz: $ok_count passed, $failed_count failed"
if [ "$failed_count" -ne 0 ]; then
  echo "fuzz.sh: inputs kept in:" >&2
  find "$fuzz/crashes" -type f -newer "$fuzz/dicts" -printf '  %p\n' >&2 || true
  exit 1
fi
