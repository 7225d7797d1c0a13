#!/usr/bin/env bash
# End-to-end: corvane-cli test --replug on a fakeflash drive that keeps what its flash drops in
# a cache lost at power-off, behind a direct-I/O loop device. Without --replug the probe passes
# it; with --replug the drive is "unplugged" when asked (the loop device detached, the daemon's
# power cut with SIGUSR1, the loop device attached anew to the same file) and the verdict says
# data lost, with exit code 1.
#
#   tests/e2e/replug.sh [--build DIR]
#
# Needs root, /dev/loop-control and /dev/fuse; skips (exit 0) without them. Takes seconds.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    -h | --help) sed -n '8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "e2e: unknown argument '$1'" >&2; exit 2 ;;
    esac
    shift
done
cli=${CORVANE_CLI:-$build/src/corvane-cli}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

skip() { echo "e2e: skipped: $*"; exit 0; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices and mount FUSE"
[ -e /dev/loop-control ] || skip "this machine has no loop device support (/dev/loop-control)"
[ -e /dev/fuse ] || skip "this machine has no FUSE support (/dev/fuse)"
for bin in "$cli" "$fakeflash"; do
    [ -x "$bin" ] || { echo "e2e: $bin is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/corvane-replug.XXXXXX)
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config TMPDIR=$work
source "$root/tests/e2e/fake_device.sh"
cli_pid=""
finish() {
    [ -n "$cli_pid" ] && kill "$cli_pid" 2>/dev/null && wait "$cli_pid" 2>/dev/null
    detach
    rm -rf "$work"
}
trap finish EXIT
trap 'finish; exit 130' INT TERM
failures=0
check() { # NAME CONDITION...: counts a failure when the condition fails
    local name=$1
    shift
    if "$@"; then
        echo "e2e: PASS $name"
    else
        echo "e2e: FAIL $name"
        failures=$((failures + 1))
    fi
}
# waits up to $2 s for file $1 to hold a line matching $3
wait_line() {
    for _ in $(seq $(($2 * 10))); do
        grep -q "$3" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# replug NAME: runs the probe with --replug on the drive attached, and when asked, unplugs it
# as the user would: the loop device goes (the script's own descriptor first), the drive loses
# power, and it is plugged in again under whatever number the kernel gives. Sets rc.
replug() {
    asked=$cur_loop
    timeout -k 10 60 "$cli" test "$cur_loop" --probe --yes --allow-fixed --replug \
        --replug-timeout 30 --json </dev/null >"$work/$1.json" 2>"$work/$1.txt" &
    cli_pid=$!
    if wait_line "$work/$1.txt" 30 "^Re-plug check: unplug $cur_loop now"; then
        exec {cur_fd}<&-
        cur_fd=""
        detach_loop "$cur_loop"
        cur_loop=""
        sleep 1
        kill -USR1 "$cur_pid"
        cur_loop=$(losetup --direct-io=on --sector-size 512 -f --show "$cur_mnt/disk") || cur_loop=""
    fi
    wait "$cli_pid"
    rc=$?
    cli_pid=""
}

# 64 MiB reported, 8 MiB stored: the rest of what is written lives in RAM until a power cut.
attach 512 --size 64MiB --real 8MiB --beyond zeros --volatile-cache lost ||
    { detach; echo "e2e: FAIL setup"; exit 1; }

timeout -k 10 60 "$cli" test "$cur_loop" --probe --yes --allow-fixed </dev/null >"$work/plain.txt" 2>&1
rc=$?
check "without --replug the probe passes the drive (exit $rc)" test "$rc" = 0
check "without --replug the verdict is genuine" grep -qx "Verdict: genuine" "$work/plain.txt"

replug replug
check "with --replug: exit 1 (got $rc)" test "$rc" = 1
check "the loop device came back" test -n "$cur_loop"
check "the verdict says data lost at power-off" \
    grep -qE "^Re-plug check: fake: data lost at power-off: [0-9]+ blocks? of [0-9]+ .* no longer read as written\.$" "$work/replug.txt"
found=$(python3 -c '
import json, sys
t = json.load(open(sys.argv[1]))["drives"][0]["test"]
r = t["replug"]
print(t["verdict"], r["outcome"], r["blocks_lost"] > 0)' "$work/replug.json" 2>&1)
check "the report says fake, data-lost ($found)" test "$found" = "fake data-lost True"
detach

# A genuine drive through the same unplugging keeps what was written: the power cut is what
# loses the data, not the way back.
attach 512 --size 64MiB || { detach; echo "e2e: FAIL setup"; exit 1; }
replug genuine
check "a genuine drive keeps its data: exit 0 (got $rc)" test "$rc" = 0
check "a genuine drive keeps its data: the line says so" \
    grep -qE "^Re-plug check: $asked (\(back as ${cur_loop#/dev/}\) )?kept its data: [0-9]+ blocks .* read back as written after re-plugging\.$" "$work/genuine.txt"
[ "$failures" = 0 ] || { sed 's/^/e2e:   | /' "$work"/*.txt; }
exit $((failures != 0))
