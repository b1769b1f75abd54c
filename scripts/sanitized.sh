#!/usr/bin/env bash
# The checked build: the core library and its tests built by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitized/,
# with the libFuzzer targets of tests/fuzz. Runs the core tests (both
# database kinds when KORVESSA_TEST_PG names a server, as scripts/test.sh
# sets it) and then each fuzz target for KORVESSA_FUZZ_SECONDS (60 by
# default). Extra arguments go to ctest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

B="${KORVESSA_SANITIZED_BUILD:-$KORVESSA_ROOT/build-sanitized}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$KORVESSA_ROOT}"
export CCACHE_NOHASHDIR=1
if [ ! -f "$B/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$KORVESSA_ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKORVESSA_CORE_ONLY=ON -DKORVESSA_SANITIZE=ON -DKORVESSA_FUZZ=ON -DKORVESSA_BUILD_BENCH=OFF
fi
cmake --build "$B" --parallel "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$KORVESSA_ROOT/tests/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TZ="${TZ:-Asia/Taipei}"
cd "$B"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
