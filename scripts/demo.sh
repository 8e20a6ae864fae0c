#!/usr/bin/env bash
# The handler's main job, end to end: builds the programs, makes a fresh demo installation in
# demo-run/ of the checkout, serves the sample land-line call-ins and mobile events from the
# web service simulator on a free loopback port, runs the handler for one pass (a window when
# a display exists, offscreen otherwise), ends it with the family's end message and prints
# the rows it wrote, its stored positions and its log files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${BUILD_DIR:-build}
scripts/build.sh programs
case $build_dir in
  /*) bin=$build_dir/bin ;;
  *) bin=$root/$build_dir/bin ;;
esac

demo="$root/demo-run"
rm -rf "$demo"
mkdir -p "$demo"
export VYX_BUS_DIR="$demo/bus"
export VYX_REGISTRY_FILE="$demo/registry.ini"

sim_pid=
handler_pid=
cleanup() {
  [ -n "$handler_pid" ] && kill "$handler_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
}
trap cleanup EXIT

wait_for() { # file text seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for \"$2\" in $1:" >&2
  cat "$1" >&2
  return 1
}

echo "== the web service simulator with the sample events (tools/mirn-sim/sample-data.json)"
"$bin/mirn-sim" --port 0 --data tools/mirn-sim/sample-data.json >"$demo/mirn-sim.out" 2>&1 &
sim_pid=$!
wait_for "$demo/mirn-sim.out" "listening on" 10
url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$demo/mirn-sim.out" | head -n 1)
echo "   listening on $url"

echo "== the demo installation"
program=$(TAVL_BIN="$bin" scripts/make-program-folder.sh "$demo/program" "$url")
echo "   program folder $program (TAVL.INI, Version.INI, Language.INI)"
echo "   local data     $program/data (TAVLSys.ini, JexMstL.dat, JexEmpL.dat)"
echo "   product data   $program/qiv (qivsys.ini, EmpMast.dat with employees 501-504, TznMast.dat)"

echo "== the handler: one pass"
"$bin/tavl-mirn-handler" --program-dir "$program" >"$demo/handler.out" 2>&1 &
handler_pid=$!
wait_for "$demo/handler.out" "Process ended... waiting for the next Process" 120
sed -n '/Process started/,/Process ended/p' "$demo/handler.out" |
  grep -v -e '^QStandardPaths' -e 'This plugin does not support' | sed 's/^/   /'

echo "== the end message VYX_TAVL_End_CallHandler_Wait"
"$bin/tavl-msg" post --class TJEXCallHandlerMainForm --caption "TAVL - MIRN WEB Handler" \
  VYX_TAVL_End_CallHandler_Wait >/dev/null
wait "$handler_pid" && status=0 || status=$?
handler_pid=
echo "   the handler ended with status $status: $(grep 'MIRN WEB Handler Ended' "$demo/handler.out" | tail -n 1)"

echo "== rows written into LocalJEXMaster ($program/data/JexMstL.dat)"
sqlite3 -header -column "$program/data/JexMstL.dat" \
  "SELECT JexId, EmpId, EmpFirstName AS First, EmpLastName AS Last,
          LocalCalledInDate AS CallDate, LocalCalledInTime AS CallTime, CallType,
          CallerID, MirnLandLineCallInId AS LandLineId, MirnGpsPatrolLogId AS MobileId,
          Latitude, Longitude, Comments
     FROM LocalJEXMaster ORDER BY JexId"

echo "== stored positions"
echo "   $program/qiv/qivsys.ini:"
sed -n "/^\[MIRN=/,/^$/p" "$program/qiv/qivsys.ini" | sed 's/^/     /'
echo "   $program/data/TAVLLastUsedData.ini:"
sed 's/^/     /' "$program/data/TAVLLastUsedData.ini"

echo "== log files"
for log in "$program"/Logs/*; do echo "   $log"; done
