#!/usr/bin/env bash
# Builds the handler and runs it: a window when a display exists, offscreen otherwise. The
# demo lets it make a pass of its activity loop, shows it on the family's message bus, shows
# that a second copy only brings the first to the front, and ends it with the family's
# "end" message.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/build.sh
bin="$build_dir/bin"

demo=$(mktemp -d)
handler_pid=
cleanup() {
  [ -n "$handler_pid" ] && kill "$handler_pid" 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT
export VYX_BUS_DIR="$demo/bus"
export VYX_REGISTRY_FILE="$demo/registry.ini"
TAVL_BIN="$bin" scripts/make-program-folder.sh "$demo/program" >/dev/null

wait_for() { # file text
  for _ in $(seq 100); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "timed out waiting for: $2" >&2
  return 1
}

echo "== starting the handler (program folder $demo/program)"
"$bin/tavl-mirn-handler" --program-dir "$demo/program" >"$demo/handler.log" 2>&1 &
handler_pid=$!
wait_for "$demo/handler.log" "Process ended... waiting for the next Process"

echo "== windows on the bus"
"$bin/tavl-msg" list

echo "== a second copy brings the first to the front and ends"
"$bin/tavl-mirn-handler" --program-dir "$demo/program" 2>&1 | grep -v '^QStandardPaths' || true

echo "== the family's end message (wait for the current step)"
"$bin/tavl-msg" post --class TJEXCallHandlerMainForm --caption "TAVL - MIRN WEB Handler" \
  VYX_TAVL_End_CallHandler_Wait
wait "$handler_pid" && status=0 || status=$?
handler_pid=
echo "== the handler ended with status $status; its log:"
grep -v -e '^QStandardPaths' -e 'This plugin does not support' "$demo/handler.log"
