#!/bin/sh
# Installs what the tests need (tools/install-deps.sh, which does nothing when
# everything is there), builds kob and runs its tests. With --sanitize the
# build uses AddressSanitizer and UndefinedBehaviorSanitizer, and any report
# fails the run.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh

build=build
flags=""
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    flags="-DKOB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
fi
jobs=${KOB_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja $flags >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=suppressions="$(pwd)/../tests/lsan.supp" \
    ctest --output-on-failure -j "$jobs"
