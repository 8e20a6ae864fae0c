#!/usr/bin/env bash
# The long kill run (not part of CI): the handler drains a backlog from mirn-sim on loopback
# and is killed with SIGKILL at random moments, started again after each kill, then runs to
# the end of its pass. Every record must be in LocalJEXMaster exactly once and both stored
# positions must be at the last records.
#   BUILD_DIR=build scripts/kill-run.sh [KILLS] [RECORDS]      (defaults 100 and 20000)
# SEED chooses the kill moments (random by default; printed so a run can be repeated).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-build}
case $build_dir in /*) bin=$build_dir/bin ;; *) bin=$root/$build_dir/bin ;; esac
kills=${1:-100}
records=${2:-20000}
seed=${SEED:-$RANDOM}
RANDOM=$seed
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

"${bin%/bin}/bench/tavl_bench_drain" make-data "$records" "$work/data.json"
"$bin/mirn-sim" --port 0 --data "$work/data.json" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do grep -q "listening on" "$work/sim.out" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/sim.out" | head -n 1)
program=$(TAVL_BIN="$bin" "$root/scripts/make-program-folder.sh" "$work/program" "$url" 2>/dev/null)
db=$program/data/JexMstL.dat
rows() { sqlite3 "$db" "SELECT count(*) FROM LocalJEXMaster"; }

echo "kill run: $kills kills during $records records (seed $seed)"
during=0
for n in $(seq "$kills"); do
  "$bin/tavl-mirn-handler" --program-dir "$program" >>"$work/handler.out" 2>&1 &
  handler_pid=$!
  # Anywhere from its start-up to well into its records.
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 0.05 + r / 32768 * 1.2 }')"
  kill -9 "$handler_pid"
  wait "$handler_pid" 2>/dev/null || true
  handler_pid=
  stored=$(rows)
  [ "$stored" -lt "$records" ] && during=$((during + 1))
  [ $((n % 10)) -eq 0 ] && echo "  after kill $n: $stored rows"
done

: >"$work/last.out"
"$bin/tavl-mirn-handler" --program-dir "$program" >"$work/last.out" 2>&1 &
handler_pid=$!
for _ in $(seq 6000); do
  grep -q "Process ended... waiting for the next Process" "$work/last.out" && break
  sleep 0.1
done
"$bin/tavl-msg" post --class TJEXCallHandlerMainForm --caption "TAVL - MIRN WEB Handler" \
  VYX_TAVL_End_CallHandler_Now >/dev/null
wait "$handler_pid" || true
handler_pid=

read -r total distinct < <(sqlite3 -separator ' ' "$db" \
  "SELECT count(*), count(DISTINCT coalesce(MirnLandLineCallInId, '') || '/' ||
          coalesce(MirnGpsPatrolLogId, '') || '/' || ActualCalledInTime) FROM LocalJEXMaster")
read -r sources distinctSources < <(sqlite3 -separator ' ' "$db" \
  "SELECT count(*), count(DISTINCT SourceList || ':' || SourceId) FROM LocalJEXMasterSource")
again=$(cat "$work/handler.out" "$work/last.out" | grep -c "it is not written again" || true)
last_land=$((100000 + records / 2))
last_mobile=$((200000 + records / 2))
positions=$(grep -h -E "LastLandLineCallId|LastGpsPatrolId" "$program/qiv/qivsys.ini" \
  "$program/data/TAVLLastUsedData.ini" | tr -d '\r' | sort | tr '\n' ' ')
echo "kills: $kills ($during while records were still to store); rows: $total ($distinct distinct);" \
  "sources: $sources ($distinctSources distinct); records met again after a kill: $again"
echo "positions: $positions"
ok=yes
[ "$total" -eq "$records" ] && [ "$distinct" -eq "$records" ] || ok=no
[ "$sources" -eq "$records" ] && [ "$distinctSources" -eq "$records" ] || ok=no
expected="LastGpsPatrolId=$last_mobile LastGpsPatrolId=$last_mobile LastLandLineCallId=$last_land LastLandLineCallId=$last_land "
[ "$positions" = "$expected" ] || ok=no
if [ $ok = yes ]; then echo "every record exactly once, both positions at the last records"; else
  echo "FAILED" >&2
  exit 1
fi
