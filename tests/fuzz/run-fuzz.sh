#!/bin/sh
# Builds the fuzz targets with clang in a build folder of their own and runs
# each for SECONDS, starting from its seed corpus.
#
#   tests/fuzz/run-fuzz.sh SECONDS [source] [swap]   (default: both targets)
#   tests/fuzz/run-fuzz.sh --seeds                   (rewrites the seed corpus)
#
# Before fuzzing, every kept regression input (tests/fuzz/regressions/TARGET)
# is run once. A crash, a sanitizer report, a leak, a broken promise that the
# target checks, or an input that runs for more than a second fails the run;
# the input is left in $KOB_FUZZ_BUILD/artifacts/TARGET. The corpus grows in
# $KOB_FUZZ_BUILD/corpus/TARGET, emptied at the start unless
# KOB_FUZZ_KEEP_CORPUS=1.
#
# Environment: KOB_FUZZ_BUILD (default build-fuzz), KOB_FUZZ_JOBS (parallel
# fuzzing processes per target, default 1), KOB_FUZZ_TMPDIR (the temporary
# folder of the targets; default /dev/shm when writable, else $TMPDIR).
set -eu
cd "$(dirname "$0")/../.."

usage() {
    echo "usage: tests/fuzz/run-fuzz.sh SECONDS [source] [swap] | --seeds" >&2
    exit 2
}
[ $# -ge 1 ] || usage

build=${KOB_FUZZ_BUILD:-build-fuzz}
jobs=${KOB_FUZZ_JOBS:-1}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKOB_FUZZ=ON >/dev/null
cmake --build "$build" -j "${KOB_JOBS:-$(nproc)}"

if [ "$1" = "--seeds" ]; then
    rm -rf tests/fuzz/corpus
    exec "$build/tests/fuzz/kob_fuzz_seeds" tests/fuzz/corpus
fi
case "$1" in
    ''|*[!0-9]*) usage ;;
esac
seconds=$1
shift
targets=${*:-source swap}

# Sanitizer reports end the run with an error; leaks count.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The targets make and remove dozens of files per input (swap files,
# exports): on a memory file system, when there is one, that costs little.
tmp=${KOB_FUZZ_TMPDIR:-}
if [ -z "$tmp" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    tmp=/dev/shm
fi
[ -z "$tmp" ] || export TMPDIR="$tmp"

for target in $targets; do
    fuzzer="$build/tests/fuzz/kob_fuzz_$target"
    [ -x "$fuzzer" ] || { echo "run-fuzz: no target '$target'" >&2; exit 2; }
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    [ "${KOB_FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    options="-timeout=1 -rss_limit_mb=2048 -artifact_prefix=$artifacts/"
    case $target in
        source) options="$options -max_len=16384" ;;
        swap) options="$options -max_len=32768 -dict=tests/fuzz/swap.dict" ;;
    esac

    regressions=tests/fuzz/regressions/$target
    if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
        echo "run-fuzz: $target: the regression inputs"
        # shellcheck disable=SC2086
        "$fuzzer" $options "$regressions"/* 2>"$artifacts/regressions.log" || {
            cat "$artifacts/regressions.log" >&2
            exit 1
        }
    fi

    echo "run-fuzz: $target: $seconds seconds"
    status=0
    # shellcheck disable=SC2086
    if [ "$jobs" -gt 1 ]; then
        "$fuzzer" $options -max_total_time="$seconds" -print_final_stats=1 \
            -fork="$jobs" "$corpus" "tests/fuzz/corpus/$target" 2>"$artifacts/fuzz.log" || status=$?
    else
        "$fuzzer" $options -max_total_time="$seconds" -print_final_stats=1 \
            "$corpus" "tests/fuzz/corpus/$target" 2>"$artifacts/fuzz.log" || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        tail -n 80 "$artifacts/fuzz.log" >&2
        echo "run-fuzz: $target failed; the input is in $artifacts" >&2
        exit 1
    fi
    grep -E "^(#[0-9]+[[:space:]]+DONE|stat::)" "$artifacts/fuzz.log" || tail -n 3 "$artifacts/fuzz.log"
done
