#!/usr/bin/env bash
# Whether standard error stays readable while a backlog drains: the real handler (offscreen,
# as unattended) drains RECORDS (10000) records from mirn-sim; every line of its standard
# error that is not one of the normal log's lines (Qt's messages, for one) is counted.
#   BUILD_DIR=build bench/stderr.sh [RUNS]
# Prints each run with its most frequent foreign lines, the median and the goal (none).
source "$(dirname "$0")/common.sh"
runs=${1:-3}
records=${RECORDS:-10000}
start_sim

echo "standard error of the handler during a drain of $records records, $runs runs"
: >"$work/foreign"
for n in $(seq "$runs"); do
  TAVL_MEASURE_IDLE_SECONDS=600 start_handler "handler$n"
  wait_for "$work/handler$n.err" "Process ended... waiting for the next Process" 3600
  end_handler
  rows=$(sqlite3 "$work/handler$n/data/JexMstL.dat" "SELECT count(*) FROM LocalJEXMaster")
  foreign=$(foreign_lines "$work/handler$n.err" | wc -l)
  echo "$foreign" >>"$work/foreign"
  printf 'run %d: %d rows, %d lines on standard error, %d of them not log lines\n' \
    "$n" "$rows" "$(wc -l <"$work/handler$n.err")" "$foreign"
  foreign_lines "$work/handler$n.err" | sort | uniq -c | sort -rn | head -n 5
done
printf 'median foreign lines on standard error: %d (runs %s), goal 0\n' \
  "$(median <"$work/foreign")" "$(spread "$work/foreign")"
