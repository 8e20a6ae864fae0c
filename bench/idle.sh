#!/usr/bin/env bash
# What the handler costs while it waits for its next pass: the real handler (offscreen, as
# unattended) drains a few records from mirn-sim, then idles (a measurement run's long idle);
# over SECONDS (60) of that idle its processor time and the wake-ups (context switches) of
# its main thread and of every other thread are counted from /proc.
#   BUILD_DIR=build bench/idle.sh [RUNS]        (SECONDS=60 by default)
# Prints each run, the medians with their spreads and the goals: at most 1 ms of processor
# time per idle second, at most 5 wake-ups a second of the main thread, none of the others.
source "$(dirname "$0")/common.sh"
runs=${1:-3}
seconds=${SECONDS_IDLE:-60}
records=10
start_sim

# One line per thread: its id, processor nanoseconds and context switches (wake-ups).
sample() { # pid
  local t
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(awk '{print $1}' "$t/schedstat" 2>/dev/null || echo 0)" \
      "$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$t/status" 2>/dev/null || echo 0)"
  done
}

# From two samples: "cpu-ns main-switches other-switches ended" over the threads. A thread that
# ended in between (an idle pool thread expiring) cannot be read any more: it is only counted
# as ended.
compare() { # pid before after
  awk -v main="$1" 'NR == FNR {cpu[$1] = $2; sw[$1] = $3; next}
    { c += $2 - cpu[$1]; d = $3 - sw[$1]; if ($1 == main) m += d; else o += d; seen[$1] = 1 }
    END { for (t in cpu) if (!(t in seen)) e++; print c, m + 0, o + 0, e + 0 }' "$2" "$3"
}

echo "idle of the handler over $seconds s after a pass, $runs runs"
: >"$work/cpu"; : >"$work/main"; : >"$work/other"
for n in $(seq "$runs"); do
  TAVL_MEASURE_IDLE_SECONDS=$((seconds + 600)) start_handler "handler$n"
  wait_for "$work/handler$n.err" "Process ended... waiting for the next Process" 120
  sleep 2 # the pass's last texts are painted
  sample "$handler_pid" >"$work/before"
  sleep "$seconds"
  sample "$handler_pid" >"$work/after"
  threads=$(($(wc -l <"$work/after") - 1))
  read -r c m o ended < <(compare "$handler_pid" "$work/before" "$work/after")
  end_handler
  cpu=$(calc "$c / 1e6 / $seconds")
  main=$(calc "$m / $seconds")
  other=$(calc "$o / $seconds")
  echo "$cpu" >>"$work/cpu"; echo "$main" >>"$work/main"; echo "$other" >>"$work/other"
  printf 'run %d: %.3f ms processor time per idle second, main thread %.2f wake-ups/s, other %d threads %.2f wake-ups/s (%d idle pool threads ended)\n' \
    "$n" "$cpu" "$main" "$threads" "$other" "$ended"
done
printf 'median processor time per idle second: %.3f ms (runs %s), goal <= 1 ms\n' \
  "$(median <"$work/cpu")" "$(spread "$work/cpu")"
printf 'median wake-ups of the main thread: %.2f/s (runs %s), goal <= 5/s\n' \
  "$(median <"$work/main")" "$(spread "$work/main")"
printf 'median wake-ups of the other threads: %.2f/s (runs %s), goal 0\n' \
  "$(median <"$work/other")" "$(spread "$work/other")"
