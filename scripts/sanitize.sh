#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# ${SANITIZE_BUILD_DIR:-build-asan} and runs them once: memory errors and undefined
# behaviour fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${SANITIZE_BUILD_DIR:-build-asan}
flags="-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DTAVL_WERROR=ON -DTAVL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
# Qt's plugins keep some memory to the end on purpose: leaks are not counted.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Left to the plain build: the heap figures come from glibc's allocator, which the sanitizer
# replaces (they read 0), and the listener that runs out of descriptors at a limit of 32 does
# not reach its reported failure under the sanitizer's runtime.
skip='MemoryStatus.HeapUseFollowsTheProgramsAllocations|BusTest.AWindowOutOfDescriptorsKeepsListening'
(cd "$build_dir" && ctest --output-on-failure -j "$(nproc)" -E "$skip")
