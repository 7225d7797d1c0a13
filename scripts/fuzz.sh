#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan+UBSan) and runs each for a short
# fixed time from its checked-in seed corpus. Fails on any finding: a crash, a failed check, a
# sanitizer report, a leak, a hang (-timeout) or memory beyond the limit. Prints the executions
# of every target.
#   scripts/fuzz.sh [--seconds N] [--no-build] [TARGET...]
# A finding is saved as build/fuzz/findings/<target>/crash-... (or timeout-, leak-, oom-);
# replay it with build/fuzz/fuzz/fuzz_<target> <file>.
# The targets run side by side, as many at a time as CORVANE_JOBS (default: the cores).
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=10
build=1
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; shift ;;
    --no-build) build=0 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1") ;;
    esac
    shift
done
if [ ${#targets[@]} -eq 0 ]; then
    for dir in fuzz/*/; do
        [ -d "$dir/corpus" ] && targets+=("$(basename "$dir")")
    done
fi

if [ "$build" = 1 ]; then
    cmake --preset fuzz >/dev/null || exit 1
    cmake --build --preset fuzz -j "${CORVANE_JOBS:-2}" || exit 1
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# One target's run; its lines go to stdout when it ends, so targets run side by side (one a
# core) print whole. Exit status: the target's.
run_target() {
    local t=$1 bin=build/fuzz/fuzz/fuzz_$1
    if [ ! -x "$bin" ]; then
        echo "fuzz: $t: no target $bin"
        return 1
    fi
    local work findings=build/fuzz/findings/$t log rc runs
    work=$(mktemp -d)
    mkdir -p "$findings"
    # The seeds are copied: what the run adds stays out of the checked-in corpus.
    cp -r "fuzz/$t/corpus/." "$work/"
    log=$(mktemp)
    "$bin" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
    rc=$?
    runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
    if [ "$rc" = 0 ]; then
        echo "fuzz: PASS $t: ${runs:-?} executions in ${seconds} s"
    else
        echo "fuzz: FAIL $t (exit $rc) after ${runs:-?} executions; the run ends:"
        tail -n 40 "$log" | sed 's/^/fuzz:   | /'
    fi
    rm -rf "$work" "$log"
    return "$rc"
}

failures=0
running=0
parallel=${CORVANE_JOBS:-$(nproc)}
for t in "${targets[@]}"; do
    if [ "$running" -ge "$parallel" ]; then
        wait -n || failures=$((failures + 1))
        running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failures=$((failures + 1))
    running=$((running - 1))
done
[ "$failures" = 0 ] || { echo "fuzz: $failures target(s) failed"; exit 1; }
