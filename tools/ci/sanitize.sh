#!/usr/bin/env bash
# CI: the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors,
# then every test.
# LeakSanitizer runs with the suppressions of tests/lsan.supp (system libraries only).
# BUILD_DIR overrides the build folder (build-asan).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build-asan}
generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEERBIRD_SANITIZE=ON -DVEERBIRD_BENCH=OFF -DVEERBIRD_WERROR=ON
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEERBIRD_SANITIZE=ON -DVEERBIRD_BENCH=OFF -DVEERBIRD_WERROR=ON
fi
cmake --build "$build" -j"$(nproc)"
# The same options the tests made by veerbird_test get, for any other test.
supp="$PWD/tests/lsan.supp"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp:print_suppressions=0}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
