# Shared by the benchmark scripts and scripts/kill-run.sh: the build's programs, a work folder with its own bus, one
# mirn-sim, handlers started and ended, medians and spreads. Source it; set runs and records
# before, call start_sim [mirn-sim options] after.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-build}
case $build_dir in /*) bin=$build_dir/bin ;; *) bin=$root/$build_dir/bin ;; esac
work=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen VYX_BUS_DIR="$work/bus" VYX_REGISTRY_FILE="$work/registry.ini"
mkdir -m 0700 "$work/bus"
sim_pid=
handler_pid=
cleanup() {
  [ -n "$handler_pid" ] && kill -9 "$handler_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() { # file text seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for \"$2\" in $1" >&2
  tail -n 20 "$1" >&2
  return 1
}

calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
spread() { sort -g "$1" | awk 'NR == 1 {min = $1} {max = $1} END {printf "%g-%g", min, max}'; }

start_sim() { # mirn-sim options; the data are $records records, half per list
  "${bin%/bin}/bench/tavl_bench_drain" make-data "$records" "$work/data.json"
  "$bin/mirn-sim" --port 0 --data "$work/data.json" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  wait_for "$work/sim.out" "listening on" 20
  url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/sim.out" | head -n 1)
}

start_handler() { # name -> the handler runs in $handler_pid, its output in $work/name.out
  local program
  program=$(TAVL_BIN="$bin" "$root/scripts/make-program-folder.sh" "$work/$1" "$url")
  "$bin/tavl-mirn-handler" --program-dir "$program" >"$work/$1.out" 2>"$work/$1.err" &
  handler_pid=$!
}

end_handler() {
  "$bin/tavl-msg" post --class TJEXCallHandlerMainForm --caption "TAVL - MIRN WEB Handler" \
    VYX_TAVL_End_CallHandler_Now >/dev/null || true
  wait "$handler_pid" || true
  handler_pid=
}

# Lines of standard error that are not the normal log's own lines (stamped lines, their
# indented continuations, title blocks): Qt's messages and the like.
foreign_lines() { # file
  grep -v -E '^\[[A-Z][a-z]{2} [0-9]{2}[A-Z][a-z]{2}[0-9]{4} [0-9:]{8}\]|^ |^_{43}$|^Log Session Start Information:$|^$' "$1" || true
}
