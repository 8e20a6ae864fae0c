#!/usr/bin/env bash
# How fast a backlog drains: the real handler (offscreen, as unattended) against a bare loop
# doing the same durable work per record (tavl_bench_drain bare: the same requests, JSON,
# look-ups, row and source in one commit of the same table file, the same position files),
# and the previous release's recipe (tavl_bench_drain old: rollback journal, each position
# file synced), all side by side in the same run against one mirn-sim on loopback.
#   BUILD_DIR=build bench/drain.sh [RUNS]        (RECORDS=10000 by default, half per list)
# Prints records/s of each run, the medians and the ratios, the main one as
# "ratio handler/bare: 0.NN", and (with strace installed) the disk syncs per record. Fails
# when a run does not store every record exactly once. The work folder is made by mktemp:
# TMPDIR chooses the disk that is measured.
set -euo pipefail
runs=${1:-3}
records=${RECORDS:-10000}
source "$(dirname "$0")/common.sh"

now() { date +%s.%N; }

# Every record exactly once: as many rows and sources as records, no source twice.
check_rows() { # program-folder with-sources
  local db=$1/data/JexMstL.dat rows
  rows=$(sqlite3 "$db" "SELECT count(*) FROM LocalJEXMaster")
  [ "$rows" -eq "$records" ] || { echo "$1: $rows rows for $records records" >&2; exit 1; }
  if [ "$2" = yes ]; then
    read -r sources distinct < <(sqlite3 -separator ' ' "$db" \
      "SELECT count(*), count(DISTINCT SourceList || ':' || SourceId) FROM LocalJEXMasterSource")
    [ "$sources" -eq "$records" ] && [ "$distinct" -eq "$records" ] ||
      { echo "$1: $sources sources, $distinct distinct, for $records records" >&2; exit 1; }
  fi
}

start_sim

run_handler() { # n -> "seconds cpu-seconds"
  local program
  program=$(TAVL_BIN="$bin" "$root/scripts/make-program-folder.sh" "$work/handler$1" "$url")
  local start end
  start=$(now)
  "$bin/tavl-mirn-handler" --program-dir "$program" >"$work/handler$1.out" 2>&1 &
  handler_pid=$!
  wait_for "$work/handler$1.out" "Process ended... waiting for the next Process" 3600
  end=$(now)
  local cpu
  cpu=$(awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$handler_pid/stat")
  "$bin/tavl-msg" post --class TJEXCallHandlerMainForm --caption "TAVL - MIRN WEB Handler" \
    VYX_TAVL_End_CallHandler_Now >/dev/null
  wait "$handler_pid" || true
  handler_pid=
  check_rows "$program" yes
  echo "$(calc "$end - $start") $cpu"
}

run_loop() { # recipe n -> "seconds durable-seconds cpu-seconds"
  local program
  program=$(TAVL_BIN="$bin" "$root/scripts/make-program-folder.sh" "$work/$1$2" "$url")
  local out
  out=$("${bin%/bin}/bench/tavl_bench_drain" "$1" "$url" "$program")
  [ "$(echo "$out" | awk '{print $2}')" -eq "$records" ] || { echo "$out" >&2; exit 1; }
  check_rows "$program" "$([ "$1" = bare ] && echo yes || echo no)"
  echo "$out" | tr -d '(),' | awk '{print $5, $9, $12}'
}

rate() { calc "$records / $1"; }

echo "drain of $records records ($((records / 2)) per list) from mirn-sim at $url, $runs runs"
for f in handler.rates bare.rates old.rates ratio.main ratio.durable ratio.cpu; do : >"$work/$f"; done
# Whether this disk keeps a replaced position file whole without a sync decides the syncs a
# record costs (one, or three on e.g. an ext4 without a journal): said before the figures.
"${bin%/bin}/bench/tavl_bench_drain" file-system "$work"
for n in $(seq "$runs"); do
  # The three share the disk's moods: they run back to back in every round, the handler
  # first in odd rounds and last in even ones, so a drift of the disk favours none.
  if [ $((n % 2)) -eq 1 ]; then read -r hs hcpu < <(run_handler "$n"); fi
  read -r bs bdurable bcpu < <(run_loop bare "$n")
  read -r os odurable ocpu < <(run_loop old "$n")
  if [ $((n % 2)) -eq 0 ]; then read -r hs hcpu < <(run_handler "$n"); fi
  h=$(rate "$hs"); b=$(rate "$bs"); o=$(rate "$os")
  echo "$h" >>"$work/handler.rates"; echo "$b" >>"$work/bare.rates"; echo "$o" >>"$work/old.rates"
  calc "$h / $b" >>"$work/ratio.main"
  calc "$bdurable / $odurable" >>"$work/ratio.durable"
  calc "$hcpu / $bcpu" >>"$work/ratio.cpu"
  printf 'run %d: handler %.1f records/s (cpu %.2f ms a record), bare %.1f records/s (cpu %.2f ms, durable work %.2f ms a record), old recipe %.1f records/s (durable work %.2f ms a record)\n' \
    "$n" "$h" "$(calc "$hcpu * 1000 / $records")" "$b" "$(calc "$bcpu * 1000 / $records")" \
    "$(calc "$bdurable * 1000 / $records")" "$o" "$(calc "$odurable * 1000 / $records")"
done
printf 'median records/s: handler %.1f, bare %.1f, old recipe %.1f\n' \
  "$(median <"$work/handler.rates")" "$(median <"$work/bare.rates")" "$(median <"$work/old.rates")"
printf 'durable work per record, bare/old recipe: %.2f (runs %s)\n' \
  "$(median <"$work/ratio.durable")" "$(spread "$work/ratio.durable")"
printf 'cpu per record, handler/bare: %.2f (runs %s)\n' "$(median <"$work/ratio.cpu")" \
  "$(spread "$work/ratio.cpu")"
printf 'ratio handler/bare: %.2f (runs %s)\n' "$(median <"$work/ratio.main")" \
  "$(spread "$work/ratio.main")"

# The disk syncs a record costs, counted rather than timed (where strace is installed): a
# short drain of each recipe against a simulator of its own.
if command -v strace >/dev/null; then
  kill "$sim_pid"
  rm -f "$work/sim.out" # the new simulator says where it listens
  records=200
  start_sim
  for recipe in bare old; do
    program=$(TAVL_BIN="$bin" "$root/scripts/make-program-folder.sh" "$work/count-$recipe" "$url")
    strace -f -c -e trace=fsync,fdatasync -o "$work/count-$recipe.txt" \
      "${bin%/bin}/bench/tavl_bench_drain" "$recipe" "$url" "$program" >/dev/null
    syncs=$(awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' \
      "$work/count-$recipe.txt")
    printf 'disk syncs per record, %s: %.2f\n' "$recipe" "$(calc "$syncs / $records")"
  done
fi
