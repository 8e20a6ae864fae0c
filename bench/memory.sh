#!/usr/bin/env bash
# Whether the handler's memory stays flat over many passes: the real handler (offscreen, as
# unattended, a measurement run without idle wait) takes 4 new records each pass (mirn-sim
# shows 2 more of each list whenever the handler has caught up); its resident memory
# (VmRSS) is read after pass 10 and after pass PASSES (1000).
#   BUILD_DIR=build bench/memory.sh [RUNS]        (PASSES=1000 by default)
# Prints each run, the median growth with its spread and the goal (at most 1 MiB), and the
# lines of standard error that are not log lines (Qt's messages; the goal is none).
source "$(dirname "$0")/common.sh"
runs=${1:-3}
passes=${PASSES:-1000}
records=$(((passes + 20) * 4))
start_sim --trickle 2

ended() { grep -c "Process ended... waiting for the next Process" "$1" 2>/dev/null || true; }
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
wait_passes() { # file passes
  while [ "$(ended "$1")" -lt "$2" ]; do
    kill -0 "$handler_pid" 2>/dev/null || { echo "the handler ended" >&2; tail "$1" >&2; exit 1; }
    sleep 0.2
  done
}

echo "memory of the handler over $passes passes with 4 new records each, $runs runs"
: >"$work/growth"; : >"$work/foreign"
for n in $(seq "$runs"); do
  # A fresh simulator per run: its trickle starts again.
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true
  start_sim --trickle 2
  TAVL_MEASURE_IDLE_SECONDS=0 start_handler "handler$n"
  wait_passes "$work/handler$n.err" 10
  first=$(rss "$handler_pid")
  at_first=$(ended "$work/handler$n.err")
  wait_passes "$work/handler$n.err" "$passes"
  last=$(rss "$handler_pid")
  at_last=$(ended "$work/handler$n.err")
  end_handler
  rows=$(sqlite3 "$work/handler$n/data/JexMstL.dat" "SELECT count(*) FROM LocalJEXMaster")
  foreign=$(foreign_lines "$work/handler$n.err" | wc -l)
  growth=$((last - first))
  echo "$growth" >>"$work/growth"; echo "$foreign" >>"$work/foreign"
  printf 'run %d: VmRSS %d kB after pass %d, %d kB after pass %d: %+d kB (%.2f kB a pass); %d rows; %d foreign lines on standard error\n' \
    "$n" "$first" "$at_first" "$last" "$at_last" "$growth" \
    "$(calc "$growth / ($at_last - $at_first)")" "$rows" "$foreign"
  foreign_lines "$work/handler$n.err" | sort | uniq -c | sort -rn | head -n 5
done
printf 'median memory growth over the passes: %d kB (runs %s), goal <= 1024 kB\n' \
  "$(median <"$work/growth")" "$(spread "$work/growth")"
printf 'median foreign lines on standard error: %d (runs %s), goal 0\n' \
  "$(median <"$work/foreign")" "$(spread "$work/foreign")"
