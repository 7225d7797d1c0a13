#!/usr/bin/env bash
# The deep test's write pass against a bare dd oflag=direct bs=4M, on an unpaced fakeflash drive
# behind a direct-I/O loop device: there the "device" is as fast as the machine can copy, so
# the deep test's own work shows.
#
#   bench/deep_vs_dd.sh [--build DIR] [--rounds N] [--size SIZE]
#
# Each round serves a fresh drive for each of: the deep test, dd from /dev/zero, dd from a file
# of random bytes; the order turns each round, so that what else the machine is doing weighs on
# all alike. fakeflash keeps a unit of zeros in a few bytes instead of copying it, so dd from
# /dev/zero is flattered; random bytes cost it what the deep test's blocks cost. Prints every run
# and the medians as a Markdown table. Needs root, /dev/loop-control and /dev/fuse.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/linux"
rounds=5
size=1GiB
usage() { sed -n '6p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    --size) size=${2:?--size needs a size}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "deep_vs_dd: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "deep_vs_dd: --rounds needs a number" >&2; exit 2; }
cli=${CORVANE_CLI:-$build/src/corvane-cli}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

[ "$(id -u)" = 0 ] || { echo "deep_vs_dd: needs root to attach loop devices and mount FUSE" >&2; exit 2; }
[ -e /dev/loop-control ] && [ -e /dev/fuse ] ||
    { echo "deep_vs_dd: needs loop devices and FUSE" >&2; exit 2; }
for bin in "$cli" "$fakeflash"; do
    [ -x "$bin" ] || { echo "deep_vs_dd: $bin is not built" >&2; exit 2; }
done

work=$(mktemp -d /tmp/corvane-deep-vs-dd.XXXXXX)
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config TMPDIR=$work
source "$root/tests/e2e/fake_device.sh"
trap 'detach; rm -rf "$work"' EXIT
trap 'detach; rm -rf "$work"; exit 130' INT TERM

# Each sets rate (MB/s) on a fresh drive, or leaves it empty when the run failed.
run_deep() {
    local out
    attach 512 --size "$size" || return
    out=$("$cli" test "$cur_loop" --deep --yes --allow-fixed </dev/null 2>&1)
    detach
    rate=$(sed -nE 's/^Write pass: [^,]*, ([0-9.]+) MB\/s.*/\1/p' <<<"$out")
    grep -qx "Verdict: genuine" <<<"$out" || { echo "deep_vs_dd: the deep test failed:" >&2; echo "$out" >&2; rate=""; }
}
run_dd() { # SOURCE
    local bytes out secs
    attach 512 --size "$size" || return
    bytes=$(blockdev --getsize64 "$cur_loop")
    out=$(dd if="$1" of="$cur_loop" oflag=direct bs=4M count=$((bytes / 4194304)) 2>&1)
    detach
    secs=$(sed -nE 's/.* copied, ([0-9.]+) s.*/\1/p' <<<"$out")
    rate=$(awk -v b="$((bytes / 4194304 * 4194304))" -v s="$secs" 'BEGIN { if (s > 0) printf "%.1f", b / s / 1e6 }')
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

attach 512 --size "$size" || exit 1
head -c "$(blockdev --getsize64 "$cur_loop")" /dev/urandom >"$work/random.bin"
detach

deep=() zero=() random=()
kinds=(deep zero random)
echo "| Round | order | deep write pass (MB/s) | dd from /dev/zero (MB/s) | dd of random bytes (MB/s) |"
echo "|---|---|---|---|---|"
for ((r = 1; r <= rounds; r++)); do
    declare -A got=()
    order=""
    for ((k = 0; k < 3; k++)); do
        kind=${kinds[$(((r - 1 + k) % 3))]}
        order+="${order:+, }$kind"
        rate=""
        case "$kind" in
        deep) run_deep ;;
        zero) run_dd /dev/zero ;;
        random) run_dd "$work/random.bin" ;;
        esac
        got[$kind]=${rate:-failed}
    done
    echo "| $r | $order | ${got[deep]} | ${got[zero]} | ${got[random]} |"
    deep+=("${got[deep]}") zero+=("${got[zero]}") random+=("${got[random]}")
    unset got
done
md=$(echo "${deep[*]}" | tr ' ' '\n' | grep -v failed | median)
mz=$(echo "${zero[*]}" | tr ' ' '\n' | grep -v failed | median)
mr=$(echo "${random[*]}" | tr ' ' '\n' | grep -v failed | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }'; }
echo "| median | | ${md:-} | ${mz:-} | ${mr:-} |"
echo
echo "deep write pass over dd from /dev/zero: $(ratio "$md" "$mz"); over dd of random bytes: $(ratio "$md" "$mr") ($size drive, $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg))"
