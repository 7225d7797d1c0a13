#!/usr/bin/env bash
# The deep test's write pass against a bare dd oflag=direct bs=4M, on an unpaced fakeflash drive
# behind a direct-I/O loop device: there the "device" is as fast as the machine can copy, so
# the deep test's own work shows.
#
#   bench/deep_vs_dd.sh [--build DIR] [--rounds N] [--size SIZE] [--compare CLI] [--shm]
#
# Each round serves a fresh drive for each of: the deep test, dd from /dev/zero, dd from a file
# of random bytes, and with --compare the deep test of another corvane-cli (an older build); the
# order turns each round, so that what else the machine is doing weighs on all alike. Prints
# every run, the medians and the fastest runs as a Markdown table. Needs root,
# /dev/loop-control and /dev/fuse.
#
# fakeflash's memory medium keeps a unit that repeats one 4-byte group (zeros among them) in a
# few bytes instead of copying it, which flatters dd from /dev/zero; random bytes cost it what
# the deep test's blocks cost. With --shm the medium is a file in /dev/shm instead, which copies
# every byte whatever it holds, so dd from /dev/zero is a fair measure too. Its every page is
# written before each run: memory first written during a run (a sparse file's, or even one
# allocated whole but not yet written, on a virtual machine that hands freed memory back to its
# host) made the "device" run at a third of its rate in some runs and not others.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/linux"
rounds=5
size=1GiB
other=""
shm=""
usage() { sed -n '6p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    --size) size=${2:?--size needs a size}; shift ;;
    --compare) other=${2:?--compare needs a corvane-cli}; shift ;;
    --shm) shm=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "deep_vs_dd: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "deep_vs_dd: --rounds needs a number" >&2; exit 2; }
cli=${CORVANE_CLI:-$build/src/corvane-cli}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

[ "$(id -u)" = 0 ] || { echo "deep_vs_dd: needs root to attach loop devices and mount FUSE" >&2; exit 2; }
if [ ! -e /dev/loop-control ] || [ ! -e /dev/fuse ]; then
    echo "deep_vs_dd: needs loop devices and FUSE" >&2
    exit 2
fi
for bin in "$cli" "$fakeflash" ${other:+"$other"}; do
    [ -x "$bin" ] || { echo "deep_vs_dd: $bin is not built" >&2; exit 2; }
done

size_bytes=$(numfmt --from=auto "${size%B}" 2>/dev/null) || { echo "deep_vs_dd: --size takes a size like 4GiB or 2GB" >&2; exit 2; }
work=$(mktemp -d /tmp/corvane-deep-vs-dd.XXXXXX)
# The files kept in memory, in a folder of this run's own: names others could guess in a shared
# folder are names they could plant links at.
mem=$(mktemp -d /dev/shm/corvane-deep-vs-dd.XXXXXX) || { rm -rf "$work"; exit 1; }
store=""
[ -n "$shm" ] && store=$mem/medium
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config TMPDIR=$work
source "$root/tests/e2e/fake_device.sh"
# A fresh drive: a new medium each time, of zeros.
fresh() {
    if [ -n "$store" ]; then
        head -c "$size_bytes" /dev/zero >"$store" || { echo "deep_vs_dd: cannot take $size in /dev/shm" >&2; return 1; }
    fi
    attach 512 --size "$size" ${store:+--store "$store"}
}
release() {
    detach
    [ -n "$store" ] && rm -f "$store"
}
# dd's random bytes, in memory: a file on disk would still be written back while the first
# rounds run.
random=$mem/random
trap 'release; rm -rf "$work" "$mem"' EXIT
trap 'release; rm -rf "$work" "$mem"; exit 130' INT TERM

# Each sets rate (MB/s) on a fresh drive, or leaves it empty when the run failed.
run_deep() { # CLI
    local out
    fresh || { release; return; }
    out=$("$1" test "$cur_loop" --deep --yes --allow-fixed </dev/null 2>&1)
    release
    rate=$(sed -nE 's/^Write pass: [^,]*, ([0-9.]+) MB\/s.*/\1/p' <<<"$out")
    transfer=$(sed -nE 's/.* in transfers of ([0-9]+) KiB.*/\1/p' <<<"$out")
    grep -qx "Verdict: genuine" <<<"$out" || { echo "deep_vs_dd: the deep test failed:" >&2; echo "$out" >&2; rate=""; }
}
run_dd() { # SOURCE
    local bytes out secs
    fresh || { release; return; }
    bytes=$(blockdev --getsize64 "$cur_loop")
    out=$(dd if="$1" of="$cur_loop" oflag=direct bs=4M count=$((bytes / 4194304)) 2>&1)
    release
    secs=$(sed -nE 's/.* copied, ([0-9.]+) s.*/\1/p' <<<"$out")
    rate=$(awk -v b="$((bytes / 4194304 * 4194304))" -v s="$secs" 'BEGIN { if (s > 0) printf "%.1f", b / s / 1e6 }')
}
declare -A med=()
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

fresh || exit 1
head -c "$(blockdev --getsize64 "$cur_loop")" /dev/urandom >"$random"
release

kinds=(deep zero random)
[ -n "$other" ] && kinds+=(compare)
declare -A all=()
echo "| Round | order | deep write pass (MB/s, transfer KiB) | dd from /dev/zero (MB/s) | dd of random bytes (MB/s) |${other:+ deep write pass of $other (MB/s, transfer KiB) |}"
echo "|---|---|---|---|---|${other:+---|}"
for ((r = 1; r <= rounds; r++)); do
    declare -A got=()
    order=""
    for ((k = 0; k < ${#kinds[@]}; k++)); do
        kind=${kinds[$(((r - 1 + k) % ${#kinds[@]}))]}
        order+="${order:+, }$kind"
        rate="" transfer=""
        case "$kind" in
        deep) run_deep "$cli" ;;
        compare) run_deep "$other" ;;
        zero) run_dd /dev/zero ;;
        random) run_dd "$random" ;;
        esac
        got[$kind]="${rate:-failed}${transfer:+ ($transfer)}"
        all[$kind]+=" ${rate:-failed}"
    done
    echo "| $r | $order | ${got[deep]} | ${got[zero]} | ${got[random]} |${other:+ ${got[compare]} |}"
    unset got
done
declare -A top=()
for kind in "${kinds[@]}"; do
    med[$kind]=$(echo "${all[$kind]}" | tr ' ' '\n' | grep -v failed | median)
    top[$kind]=$(echo "${all[$kind]}" | tr ' ' '\n' | grep -v failed | grep . | sort -g | tail -1)
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }'; }
echo "| median | | ${med[deep]} | ${med[zero]} | ${med[random]} |${other:+ ${med[compare]} |}"
echo "| fastest | | ${top[deep]} | ${top[zero]} | ${top[random]} |${other:+ ${top[compare]} |}"
echo
echo "deep write pass over dd from /dev/zero: $(ratio "${med[deep]}" "${med[zero]}"); over dd of random bytes: $(ratio "${med[deep]}" "${med[random]}")"
echo "the fastest runs, the deep test's over dd from /dev/zero: $(ratio "${top[deep]}" "${top[zero]}"); over dd of random bytes: $(ratio "${top[deep]}" "${top[random]}")"
[ -n "$other" ] && echo "the other build's over dd from /dev/zero: $(ratio "${med[compare]}" "${med[zero]}"); over dd of random bytes: $(ratio "${med[compare]}" "${med[random]}")"
echo "($size drive${store:+ kept in /dev/shm, its memory written before each run}, $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg))"
