#!/usr/bin/env bash
# End-to-end: the probe and the deep test cover the whole device, also when its size is no
# multiple of a cylinder (255 x 63 sectors) nor of their 4 KiB blocks: the deep test writes its
# last sectors and reads them back, and the probe gives a genuine drive its whole size.
#   tests/e2e/whole_device.sh [--build DIR]
# Needs root and loop devices; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
[ "${1:-}" = --build ] && build=$(cd "${2:?--build needs a folder}" && pwd)
cli=${CORVANE_CLI:-$build/src/corvane-cli}

skip() { echo "whole device: skipped: $*"; exit 0; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices"
[ -e /dev/loop-control ] || skip "this machine has no loop device support (/dev/loop-control)"
[ -x "$cli" ] || { echo "whole device: $cli is not built" >&2; exit 1; }

source "$root/tests/e2e/teardown.sh"
work=$(mktemp -d)
export TMPDIR=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
loop=""
cleanup() {
    [ -n "$loop" ] && detach_loop "$loop"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

# 64 MiB and seven sectors: 8 cylinders and a part, and 3584 bytes past the last whole block.
size=$((64 * 1048576 + 7 * 512))
truncate -s "$size" "$work/disk.img"
loop=$(losetup -f --show "$work/disk.img") || skip "no free loop device"
[ "$(blockdev --getsize64 "$loop")" = "$size" ] || skip "the loop device is not $size bytes long"

check() { # check WHAT CONDITION-RESULT DETAIL
    if [ "$2" = 0 ]; then
        echo "whole device: PASS $1"
    else
        failures=$((failures + 1))
        echo "whole device: FAIL $1: $3"
    fi
}

# The deep test: the last 4 KiB were zeros, and hold the test's data afterwards.
tail_zero=$(dd if="$loop" bs=512 skip=$((size / 512 - 8)) count=8 status=none | tr -d '\0' | wc -c)
report=$("$cli" test "$loop" --deep --yes --allow-fixed --json 2>/dev/null)
rc=$?
tail_after=$(dd if="$loop" iflag=direct bs=512 skip=$((size / 512 - 8)) count=8 status=none | tr -d '\0' | wc -c)
verdict=$(python3 -c 'import json,sys; d=json.load(sys.stdin)["drives"][0]["test"]["deep"]; print(d["verdict"], d["tail_bytes"], d["tail_class"])' <<<"$report")
[ "$rc" = 0 ] && [ "$tail_zero" = 0 ] && [ "$tail_after" -gt 0 ] && [ "$verdict" = "genuine 3584 good" ]
check "the deep test writes and verifies the last sectors" $? \
    "exit $rc, last 4 KiB non-zero bytes before $tail_zero after $tail_after, deep: $verdict"

# The probe: a genuine drive's real size is the device's whole length.
report=$("$cli" test "$loop" --probe --yes --allow-fixed --json 2>/dev/null)
rc=$?
real=$(python3 -c 'import json,sys; print(json.load(sys.stdin)["drives"][0]["test"]["probe"]["real_size_bytes"])' <<<"$report")
[ "$rc" = 0 ] && [ "$real" = "$size" ]
check "the probe gives the whole size" $? "exit $rc, real size $real, want $size"

echo "whole device: $failures failed"
[ "$failures" = 0 ]
