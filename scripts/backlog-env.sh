# Sourced by the scripts that run the handler against a backlog from mirn-sim
# (bench/drain.sh, scripts/kill-run.sh): the programs of ${BUILD_DIR:-build}, a private work
# folder with its own bus and registry (removed at the end with everything still running),
# a wait for a line of output, and a simulator serving RECORDS records.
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

# Serves the records (half of each list) and sets url.
start_sim() { # records
  "${bin%/bin}/bench/tavl_bench_drain" make-data "$1" "$work/data.json"
  "$bin/mirn-sim" --port 0 --data "$work/data.json" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  wait_for "$work/sim.out" "listening on" 20
  url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/sim.out" | head -n 1)
}
