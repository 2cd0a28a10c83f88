#!/usr/bin/env bash
# Builds the engine tests (every GoogleTest program of tests/: nothing that needs a window) with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/, without the Qt layer and the benchmarks,
# and runs them in an empty home of their own (scripts/with_empty_home.sh). A read or write outside a
# buffer, a use after free, a leak or undefined behaviour ends the test that does it, and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREK_SANITIZE=ON \
    -DDOVREK_BUILD_UI=OFF -DDOVREK_BUILD_BENCH=OFF
fi
cmake --build build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
scripts/with_empty_home.sh ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
