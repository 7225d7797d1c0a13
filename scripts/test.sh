#!/usr/bin/env bash
# Sets up a fresh machine, builds every preset and runs every test suite:
# the Linux suite natively and under AddressSanitizer+UBSan and ThreadSanitizer, and the
# 32- and 64-bit Windows suites under Wine, then every fuzz target for a few seconds, and the
# end-to-end harness (the terminal's and the window's) and the Debian package installed: those
# that measure no rate beside the builds, the deep and speed scripts alone at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase's time, printed at the end (also when a phase fails), so the next slow one is seen,
# with how busy it kept the cores: a phase that leaves them idle could run beside another.
phase_names=()
phase_seconds=()
phase_busy=()
phase_name=""
phase_start=$SECONDS
# The cores' busy and idle time so far, in clock ticks, from the first line of /proc/stat.
cpu_ticks() {
    local _ user nice system idle iowait rest
    read -r _ user nice system idle iowait rest </proc/stat
    echo "$((user + nice + system)) $((idle + iowait))"
}
phase_ticks=$(cpu_ticks)
phase() {
    local now busy idle
    now=$(cpu_ticks)
    if [ -n "$phase_name" ]; then
        phase_names+=("$phase_name")
        phase_seconds+=($((SECONDS - phase_start)))
        busy=$((${now% *} - ${phase_ticks% *}))
        idle=$((${now#* } - ${phase_ticks#* }))
        phase_busy+=($((100 * busy / (busy + idle + 1))))
    fi
    phase_name=$1
    phase_start=$SECONDS
    phase_ticks=$now
    [ -n "$1" ] && echo "== $1"
    return 0
}
phase_times() {
    local status=$?
    # A build that failed leaves the scripts beside the builds running: they end, and tidy up
    # their devices, before the run does.
    if [ -n "${beside_pid:-}" ]; then
        echo "== waiting for the end-to-end scripts beside the builds"
        wait "$beside_pid" || true
        cat "$beside_log"
    fi
    phase ""
    echo "== time per phase (and how busy the cores were)"
    for i in "${!phase_names[@]}"; do
        printf '%6d s  %3d%%  %s\n' "${phase_seconds[$i]}" "${phase_busy[$i]}" "${phase_names[$i]}"
    done
    [ -n "${beside_times:-}" ] && cat "$beside_times"
    rm -f "${beside_log:-}" "${beside_times:-}"
    printf '%6d s  in all\n' "$SECONDS"
    return $status
}
trap phase_times EXIT

phase "setup"
bash scripts/setup.sh
bash scripts/check-portable.sh
bash scripts/check-format.sh

jobs=$(nproc)
phase "build linux"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"

# The end-to-end scripts that measure no rate spend most of their time waiting on the kernel,
# FUSE and loop devices, not on the cores. They run one after another beside the builds of the
# other presets, which do not mind sharing the cores, and their output is shown once those
# builds are done. The deep and speed scripts, which measure rates, run alone at the end.
beside_log=$(mktemp)
beside_times=$(mktemp)
beside() { # NAME COMMAND...: runs it with its time kept; a failure is remembered
    local name=$1 start=$SECONDS rc
    shift
    echo "== $name (beside the builds)"
    "$@"
    rc=$?
    printf '%6d s        %s (beside the builds, exit %d)\n' $((SECONDS - start)) "$name" "$rc" \
        >>"$beside_times"
    [ "$rc" = 0 ] || beside_failed=1
}
(
    set +e
    beside_failed=0
    beside "e2e run" bash tests/e2e/run.sh --build build/linux
    beside "e2e parallel" bash tests/e2e/parallel.sh --build build/linux
    beside "e2e probe" bash tests/e2e/probe.sh --build build/linux --no-f3
    beside "e2e refusals" bash tests/e2e/refusals.sh --build build/linux
    beside "e2e whole_device" bash tests/e2e/whole_device.sh --build build/linux
    beside "e2e fix" bash tests/e2e/fix.sh --build build/linux
    beside "e2e replug" bash tests/e2e/replug.sh --build build/linux
    beside "e2e gui" bash tests/e2e/gui.sh --build build/linux
    beside "package" bash tests/package/deb_install.sh --build build/linux
    exit "$beside_failed"
) >"$beside_log" 2>&1 &
beside_pid=$!

for preset in asan tsan win32 win64; do
    phase "build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

phase "e2e beside the builds: the rest of their time"
beside_status=0
wait "$beside_pid" || beside_status=$?
beside_pid=""
cat "$beside_log"
[ "$beside_status" = 0 ] || { echo "test: an end-to-end script beside the builds failed" >&2; exit 1; }

for preset in linux asan tsan win32 win64; do
    phase "test $preset"
    ctest --preset "$preset" -j "$jobs"
done
# The counts that the exhaustive suites print: runs of the fault matrix, cases of the tables.
grep -hE '^(fault matrix|bad input|probe table):' build/linux/Testing/Temporary/LastTest.log || true

phase "fuzz"
bash scripts/fuzz.sh --seconds 10

phase "e2e deep"
bash tests/e2e/deep.sh --build build/linux --no-f3 --no-dd
phase "e2e speed"
bash tests/e2e/speed.sh --build build/linux
