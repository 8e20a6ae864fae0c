#!/usr/bin/env bash
# The long kill run (not part of CI): the handler drains a backlog from mirn-sim on loopback
# and is killed with SIGKILL at random moments, started again after each kill, then runs to
# the end of its pass. Every record must be in LocalJEXMaster exactly once and both stored
# positions must be at the last records.
#   BUILD_DIR=build scripts/kill-run.sh [KILLS] [RECORDS]      (defaults 100 and 50000)
# Every kill must land while records remain: the run fails when the backlog is stored first
# (give it more records).
# SEED chooses the kill moments (random by default; printed so a run can be repeated).
set -euo pipefail
kills=${1:-100}
records=${2:-50000}
seed=${SEED:-$RANDOM}
RANDOM=$seed
source "$(dirname "$0")/../bench/common.sh"

start_sim
program=$(TAVL_BIN="$bin" "$root/scripts/make-program-folder.sh" "$work/program" "$url" 2>/dev/null)
db=$program/data/JexMstL.dat
rows() { sqlite3 "$db" "SELECT count(*) FROM LocalJEXMaster"; }

echo "kill run: $kills kills during $records records (seed $seed)"
during=0
made=0
for n in $(seq "$kills"); do
  [ "$(rows)" -lt "$records" ] || break # nothing left to kill it during
  : >"$work/run.out"
  "$bin/tavl-mirn-handler" --program-dir "$program" >"$work/run.out" 2>&1 &
  handler_pid=$!
  disown "$handler_pid" # its kill is no news
  # One kill in ten anywhere in the start-up; the others once it stores records, anywhere in
  # the next second of them.
  if [ $((RANDOM % 10)) -ne 0 ]; then
    for _ in $(seq 600); do
      grep -q "Processing" "$work/run.out" && break
      sleep 0.05
    done
  fi
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", r / 32768 }')"
  kill -9 "$handler_pid"
  made=$((made + 1))
  while kill -0 "$handler_pid" 2>/dev/null; do sleep 0.01; done
  handler_pid=
  cat "$work/run.out" >>"$work/handler.out"
  stored=$(rows)
  [ "$stored" -lt "$records" ] && during=$((during + 1))
  [ $((n % 10)) -eq 0 ] && echo "  after kill $n: $stored rows"
done

: >"$work/last.out"
"$bin/tavl-mirn-handler" --program-dir "$program" >"$work/last.out" 2>&1 &
handler_pid=$!
wait_for "$work/last.out" "Process ended... waiting for the next Process" 3600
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
echo "kills: $made of $kills ($during while records were still to store); rows: $total ($distinct distinct);" \
  "sources: $sources ($distinctSources distinct); records met again after a kill: $again"
echo "positions: $positions"
ok=yes
[ "$during" -eq "$kills" ] || { echo "only $during kills landed while records remained" >&2; ok=no; }
[ "$total" -eq "$records" ] && [ "$distinct" -eq "$records" ] || ok=no
[ "$sources" -eq "$records" ] && [ "$distinctSources" -eq "$records" ] || ok=no
expected="LastGpsPatrolId=$last_mobile LastGpsPatrolId=$last_mobile LastLandLineCallId=$last_land LastLandLineCallId=$last_land "
[ "$positions" = "$expected" ] || ok=no
if [ $ok = yes ]; then echo "every record exactly once, both positions at the last records"; else
  echo "FAILED" >&2
  exit 1
fi
