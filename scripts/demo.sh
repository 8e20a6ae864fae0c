#!/usr/bin/env bash
# Builds the handler and its tools and shows them working on a private message bus.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/build.sh
bin="$build_dir/bin"
export QT_QPA_PLATFORM=offscreen

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export VYX_BUS_DIR="$demo/bus"

echo "== the handler"
"$bin/tavl-mirn-handler" --version
"$bin/tavl-mirn-handler" --program-dir "$demo"

echo "== the family's registered messages (same id whatever the letter case)"
"$bin/tavl-msg" register VYX_TAVL_Launch_Pgm_Restore
"$bin/tavl-msg" register vyx_tavl_launch_pgm_restore
"$bin/tavl-msg" register VYX_TAVL_End_CallHandler_Now

if [ -x "$build_dir/bin/tavl_bus_listener" ]; then
  echo "== a window on the bus receives a posted and a broadcast message"
  "$build_dir/bin/tavl_bus_listener" TJEXCallHandlerMainForm "TAVL - MIRN WEB Handler" 2 \
    >"$demo/listener.out" &
  listener=$!
  for _ in $(seq 50); do grep -q ready "$demo/listener.out" 2>/dev/null && break; sleep 0.1; done
  "$bin/tavl-msg" list
  "$bin/tavl-msg" post --class TJEXCallHandlerMainForm --caption "TAVL - MIRN WEB Handler" \
    VYX_TAVL_Launch_Pgm_Restore 0 0
  "$bin/tavl-msg" broadcast VYX_TAVL_End_CallHandler_Now 0 0
  wait "$listener"
  echo "the window received (message wparam lparam):"
  tail -n +2 "$demo/listener.out"
fi
