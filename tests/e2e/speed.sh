#!/usr/bin/env bash
# End-to-end: corvane-cli test --speed on fakeflash devices behind direct-I/O loop devices,
# paced at known rates: the medians within 10% of the pace, the random reads near theirs, and
# the verdict and exit code against a label the drive meets in part.
#
#   tests/e2e/speed.sh [--build DIR]
#
# Needs root, /dev/loop-control and /dev/fuse; skips (exit 0) without them. Takes under a
# minute: the random transfers alone take 10 s each way.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    -h | --help) sed -n '6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

work=$(mktemp -d /tmp/corvane-speed.XXXXXX)
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config TMPDIR=$work
source "$root/tests/e2e/fake_device.sh"
trap 'detach; rm -rf "$work"' EXIT
trap 'detach; rm -rf "$work"; exit 130' INT TERM
failures=0

# within VALUE WANT SHARE: VALUE lies within SHARE of WANT.
within() { awk -v v="$1" -v w="$2" -v s="$3" 'BEGIN { exit !(v >= w * (1 - s) && v <= w * (1 + s)) }'; }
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

# 16 MB/s writes and 32 MB/s reads (rates at which the machine's own time per request, FUSE's
# round trips on a busy machine, stays a few percent); a random read first takes 1 ms, a random
# write 4 ms. Held against C10 (met) and U3 (30 MB/s: not met).
attach 512 --size 1GiB --write-rate 16MB --read-rate 32MB --read-random-latency 1000 \
    --write-random-latency 4000 || { detach; echo "e2e: FAIL setup"; exit 1; }
start=$(date +%s)
timeout -k 10 300 "$cli" test "$cur_loop" --speed --label C10,U3 --yes --allow-fixed --json \
    </dev/null 2>"$work/speed.txt" >"$work/speed.json"
rc=$?
secs=$(($(date +%s) - start))
detach
read -r write read riops wiops label < <(python3 -c '
import json, sys
s = json.load(open(sys.argv[1]))["drives"][0]["test"]["speed"]
print("%.2f %.2f %.0f %.0f %s" % (s["write"]["median_mbs"], s["read"]["median_mbs"],
      s["read"]["iops"], s["write"]["iops"], s["lives_up_to_label"]))' "$work/speed.json")
echo "e2e: speed of a 16 MB/s write, 32 MB/s read fake: exit $rc in $secs s; medians write" \
    "${write:-?} MB/s, read ${read:-?} MB/s; ${riops:-?} read and ${wiops:-?} write IOPS"
check "write median within 10% of 16 MB/s" within "${write:-0}" 16 0.10
check "read median within 10% of 32 MB/s" within "${read:-0}" 32 0.10
# 1 ms plus 4 KiB at 32 MB/s is 886 IOPS, 4 ms plus 4 KiB at 16 MB/s 234: never more; the
# machine's own time per request (a millisecond on a busy machine) only lowers them.
check "random reads at most 886 IOPS, at least half" within "${riops:-0}" 664 0.334
check "random writes at most 234 IOPS, at least half" within "${wiops:-0}" 176 0.334
check "short of its label: exit 1" test "$rc" = 1 -a "${label:-}" = False
check "the label line names U3 alone" grep -qE "^Label C10, U3: the drive falls short of it: U3 \(sequential write [0-9.]+ MB/s short of 30 MB/s\)\.$" "$work/speed.txt"
[ "$failures" = 0 ] || sed 's/^/e2e:   | /' "$work/speed.txt"
exit $((failures != 0))
