#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 600) on a copy of its seed corpus. A finding stops the
# script with the target's output and leaves the input in the fuzz build folder.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
fuzz_dir=${FUZZ_BUILD_DIR:-build-fuzz}
targets=(fuzz_page fuzz_ini fuzz_texts fuzz_datetime fuzz_bus)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$fuzz_dir/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVL_BUILD_FUZZ=ON -DTAVL_BUILD_TESTS=OFF -DTAVL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$fuzz_dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
fuzz_dir=$(cd "$fuzz_dir" && pwd)

# Qt keeps caches for the life of the process; leaks are not what these runs look for.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  # Findings (crash-*) land in the fuzz build folder.
  log="$fuzz_dir/$target.log"
  if ! (cd "$fuzz_dir" && "./bin/$target" -max_total_time="$seconds" -timeout=25 \
          -rss_limit_mb=4096 -print_final_stats=1 "$corpus" >"$log" 2>&1); then
    tail -n 60 "$log"
    echo "fuzz: $target found a problem (input in $fuzz_dir)"
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo "?")
  echo "fuzz: $target ${seconds}s, $runs executions, coverage $cov edges, no finding"
done
