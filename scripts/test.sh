#!/usr/bin/env bash
# Builds and runs every test, then a headless smoke run of the real programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/build.sh
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)")

# Smoke run: the handler and the message tool start, answer and end without a display.
export QT_QPA_PLATFORM=offscreen
smoke=$(mktemp -d)
trap 'rm -rf "$smoke"' EXIT
"$build_dir/bin/tavl-mirn-handler" --version
"$build_dir/bin/tavl-mirn-handler" --help >/dev/null
mkdir -m 0700 "$smoke/bus"
VYX_BUS_DIR="$smoke/bus" "$build_dir/bin/tavl-msg" register VYX_TAVL_Launch_Pgm_Restore >/dev/null
VYX_BUS_DIR="$smoke/bus" "$build_dir/bin/tavl-msg" list >/dev/null

# The handler itself, offscreen: one pass of its loop, then the family's end message.
TAVL_BIN="$build_dir/bin" scripts/make-program-folder.sh "$smoke/program" >/dev/null
export VYX_REGISTRY_FILE="$smoke/registry.ini"
VYX_BUS_DIR="$smoke/bus" "$build_dir/bin/tavl-mirn-handler" --program-dir "$smoke/program" \
  -platform offscreen >"$smoke/handler.log" 2>&1 &
handler=$!
for _ in $(seq 200); do
  grep -q "Process ended... waiting for the next Process" "$smoke/handler.log" && break
  sleep 0.1
done
VYX_BUS_DIR="$smoke/bus" "$build_dir/bin/tavl-msg" post --class TJEXCallHandlerMainForm \
  --caption "TAVL - MIRN WEB Handler" VYX_TAVL_End_CallHandler_Now >/dev/null
wait "$handler"
grep -q "MIRN WEB Handler Ended as Expected" "$smoke/handler.log" ||
  { cat "$smoke/handler.log"; echo "smoke run failed"; exit 1; }
echo "smoke run passed"

# Every fuzz target for a short time, so that a regression of the parsers is caught.
FUZZ_BUILD_DIR="${build_dir}-fuzz" scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
