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

# Processor nanoseconds of all the process's threads; wake-ups of the main thread; wake-ups
# of the other threads.
sample() { # pid -> "cpu-ns main-switches other-switches"
  local pid=$1 cpu=0 main=0 other=0 t ns sw
  for t in /proc/"$pid"/task/*; do
    ns=$(awk '{print $1}' "$t/schedstat" 2>/dev/null || echo 0)
    sw=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$t/status" 2>/dev/null || echo 0)
    cpu=$((cpu + ns))
    if [ "${t##*/}" = "$pid" ]; then main=$((main + sw)); else other=$((other + sw)); fi
  done
  echo "$cpu $main $other"
}

echo "idle of the handler over $seconds s after a pass, $runs runs"
: >"$work/cpu"; : >"$work/main"; : >"$work/other"
for n in $(seq "$runs"); do
  TAVL_MEASURE_IDLE_SECONDS=$((seconds + 600)) start_handler "handler$n"
  wait_for "$work/handler$n.err" "Process ended... waiting for the next Process" 120
  sleep 2 # the pass's last texts are painted
  read -r c0 m0 o0 < <(sample "$handler_pid")
  sleep "$seconds"
  read -r c1 m1 o1 < <(sample "$handler_pid")
  threads=$(ls /proc/"$handler_pid"/task | wc -l)
  end_handler
  cpu=$(calc "($c1 - $c0) / 1e6 / $seconds")
  main=$(calc "($m1 - $m0) / $seconds")
  other=$(calc "($o1 - $o0) / $seconds")
  echo "$cpu" >>"$work/cpu"; echo "$main" >>"$work/main"; echo "$other" >>"$work/other"
  printf 'run %d: %.3f ms processor time per idle second, main thread %.2f wake-ups/s, other %d threads %.2f wake-ups/s\n' \
    "$n" "$cpu" "$main" "$((threads - 1))" "$other"
done
printf 'median processor time per idle second: %.3f ms (runs %s), goal <= 1 ms\n' \
  "$(median <"$work/cpu")" "$(spread "$work/cpu")"
printf 'median wake-ups of the main thread: %.2f/s (runs %s), goal <= 5/s\n' \
  "$(median <"$work/main")" "$(spread "$work/main")"
printf 'median wake-ups of the other threads: %.2f/s (runs %s), goal 0\n' \
  "$(median <"$work/other")" "$(spread "$work/other")"
