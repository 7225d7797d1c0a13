#!/usr/bin/env bash
# End-to-end: corvane-cli test --probe on counterfeit drives that fakeflash serves behind loop
# devices, beside f3probe --destructive --time-ops on a fresh device of the same kind.
#
#   tests/e2e/probe.sh [--build DIR] [--case NAME]... [--no-f3] [--list]
#
# Checks the probe's verdict and real size of each case and prints a Markdown table of both
# tools: verdict, size, bytes written and read, time (the README's table). --no-f3 leaves the
# peer tool out: the comparison is a measurement, the checks are the test. Needs root,
# /dev/loop-control and /dev/fuse; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
f3=1
list=0
only=()
usage() { sed -n '4,10p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    --case) only+=("${2:?--case needs a name}"); shift ;;
    --no-f3) f3=0 ;;
    --list) list=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "e2e: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
cli=${CORVANE_CLI:-$build/src/corvane-cli}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

GiB=$((1 << 30)) MiB=$((1 << 20))
# name | sector size | fakeflash drive arguments | probe arguments | verdict | real size in bytes
# ("drive": the size the drive reports, the product of its geometry)
cases=(
    "genuine-16GiB|512|--size 16GiB||genuine|drive"
    "genuine-16GiB-limit-128MiB|512|--size 16GiB|--cache-limit 128MiB|genuine|drive"
    "genuine-16GiB-4096|4096|--size 16GiB||genuine|drive"
    "wrap-8GiB-of-16GB|512|--size 16GB --real 8GiB --beyond wrap||wrap-around|$((8 * GiB))"
    "wrap-1GiB-of-32GB|512|--size 32GB --real 1GiB --beyond wrap||wrap-around|$((1 * GiB))"
    "wrap-512MiB-of-16GB|512|--size 16GB --real 512MiB --beyond wrap||wrap-around|$((512 * MiB))"
    "wrap-at-8e9-bytes-of-16GB|512|--size 16GB --real 8000000000 --beyond wrap||wrap-around|8000000000"
    "wrap-at-6e9-bytes-of-16GB|512|--size 16GB --real 6000000000 --beyond wrap||wrap-around|6000000000"
    "wrap-at-3e9-bytes-of-32GB|512|--size 32GB --real 3000000000 --beyond wrap||wrap-around|3000000000"
    "wrap-at-12345678848-bytes-of-64GB|512|--size 64GB --real 12345678848 --beyond wrap||wrap-around|12345678848"
    "wrap-at-60e9-bytes-of-2TB|512|--size 2TB --real 60000000000 --beyond wrap||wrap-around|60000000000"
    "wrap-1000MiB-behind-64MiB-cache|512|--size 16GB --real 1000MiB --beyond wrap --cache 131072||wrap-around|$((1000 * MiB))"
    "wrap-1GiB-of-16GB-behind-256MiB-lru-cache|512|--size 16GB --real 1GiB --beyond wrap --cache 524288 --cache-policy lru||wrap-around|$((1 * GiB))"
    "chain-3GiB-of-every-4GiB|512|--size 16GB --real 3GiB --wrap 4GiB --beyond wrap||chain|$((3 * GiB))"
    "dropped-past-3GiB|512|--size 16GB --real 3GiB --beyond zeros||limbo|$((3 * GiB))"
    "stale-past-3GiB|512|--size 16GB --real 3GiB --beyond stale||limbo|$((3 * GiB))"
    "dropped-past-15.9GB|512|--size 16GB --real 15900000256 --beyond zeros||limbo|15900000256"
    "dropped-past-10e9-bytes|512|--size 16GB --real 10000000000 --beyond zeros||limbo|10000000000"
    "dropped-behind-16MiB-direct-cache|4096|--size 16GB --real 5GiB --beyond zeros --cache 32768 --cache-policy direct||limbo|$((5 * GiB))"
    "dropped-4GiB-of-32GB-behind-256MiB-cache-of-lost-writes|512|--size 32GB --real 4GiB --beyond zeros --cache 524288 --cache-scope lost||limbo|$((4 * GiB))"
    "dropped-4GiB-of-32GB-behind-256MiB-cache|512|--size 32GB --real 4GiB --beyond zeros --cache 524288||limbo|$((4 * GiB))"
    "stale-past-3e9-bytes-behind-256MiB-direct-cache-of-lost-writes|512|--size 16GB --real 3000000000 --beyond stale --cache 524288 --cache-policy direct --cache-scope lost||limbo|3000000000"
    "dropped-behind-32MiB-cache-of-lost-writes|512|--size 16GB --real 2GiB --beyond zeros --cache 65536 --cache-scope lost||limbo|$((2 * GiB))"
    "errors-past-3GiB|512|--size 16GB --real 3GiB --beyond error||I/O errors|$((3 * GiB))"
    "errors-past-1e9-bytes|512|--size 16GB --real 1000000000 --beyond error||I/O errors|1000000000"
    "read-errors-past-8GiB|512|--size 16GB --real 8GiB --beyond read-error||I/O errors|$((8 * GiB))"
)

if [ "$list" = 1 ]; then
    for c in "${cases[@]}"; do echo "${c%%|*}"; done
    exit 0
fi

skip() { echo "e2e: skipped: $*"; exit 0; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices and mount FUSE"
[ -e /dev/loop-control ] || skip "this machine has no loop device support (/dev/loop-control)"
[ -e /dev/fuse ] || skip "this machine has no FUSE support (/dev/fuse)"
for bin in "$cli" "$fakeflash"; do
    [ -x "$bin" ] || { echo "e2e: $bin is not built" >&2; exit 1; }
done

source "$root/tests/e2e/fake_device.sh"
trap detach EXIT
trap 'detach; exit 130' INT TERM

mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
failures=0
declare -A cell

run_probe() {
    local name=$1 sector=$2 args=$3 pargs=$4 want=$5 wantsize=$6 out rc verdict size w r wm rm_ t status
    # shellcheck disable=SC2086
    attach "$sector" $args || { detach; failures=$((failures + 1)); cell[$name,p]="setup failed|-|-|-|-"; return; }
    # shellcheck disable=SC2086
    out=$(timeout -k 10 3600 "$cli" test "$cur_loop" --yes --allow-fixed --probe $pargs </dev/null 2>&1)
    rc=$?
    detach
    verdict=$(sed -n 's/^Verdict: //p' <<<"$out")
    size=$(sed -nE 's/^Real size: ([0-9]+) bytes.*/\1/p' <<<"$out")
    [ "$wantsize" = drive ] && wantsize=$(sed -nE 's/^Drive size: ([0-9]+) bytes.*/\1/p' <<<"$out")
    w=$(sed -nE 's/^Blocks of 4 KiB written: ([0-9]+) .*/\1/p' <<<"$out")
    r=$(sed -nE 's/^Blocks of 4 KiB written: .*, read: ([0-9]+) .*/\1/p' <<<"$out")
    # The probe moves whole sectors: its MiB are exact, its blocks rounded up.
    wm=$(sed -nE 's/^Blocks of 4 KiB written: [0-9]+ \(([0-9.]+) MiB\).*/\1/p' <<<"$out")
    rm_=$(sed -nE 's/^Blocks of 4 KiB written: .*, read: [0-9]+ \(([0-9.]+) MiB\).*/\1/p' <<<"$out")
    t=$(sed -nE 's/^Time: (.*)/\1/p' <<<"$out")
    status=PASS
    if [ "$verdict" != "$want" ] || [ "$size" != "$wantsize" ]; then
        status=FAIL
        failures=$((failures + 1))
    fi
    echo "e2e: $status $name probe: exit $rc, $verdict, real size ${size:-none}, $w blocks written, $r read, $t"
    if [ "$status" = FAIL ]; then
        echo "e2e:   expected $want and $wantsize bytes; the output:"
        sed 's/^/e2e:   | /' <<<"$out"
    fi
    cell[$name,p]="${verdict:-none}$([ "$status" = FAIL ] && echo " (UNEXPECTED)")|${size:--}|${wm:-0} MiB|${rm_:-0} MiB|$t"
}

run_f3probe() {
    local name=$1 sector=$2 args=$3 out verdict size bs w r t
    if [ "$f3" = 0 ] || ! command -v f3probe >/dev/null; then
        cell[$name,f3]="not run|-|-|-|-"
        return
    fi
    # shellcheck disable=SC2086
    attach "$sector" $args || { detach; cell[$name,f3]="setup failed|-|-|-|-"; return; }
    out=$(timeout -k 10 3600 f3probe --destructive --time-ops "$cur_loop" </dev/null 2>&1)
    detach
    verdict=$(grep -E -m1 '^(Good|Bad) news:' <<<"$out" | sed -E "s/^.*' is (a |an )?//; s/\.$//")
    size=$(grep -m1 'Usable\* size:' <<<"$out" | sed -E 's/.*size: *([^(]*[^ (]).*/\1/')
    bs=$(sed -nE 's/.*Physical block size: .*\(2\^([0-9]+) Bytes\).*/\1/p' <<<"$out")
    bs=$((1 << ${bs:-9}))
    w=$(sed -nE 's/^ *Write: .* \/ ([0-9]+) = .*/\1/p' <<<"$out")
    r=$(sed -nE 's/^ *Read: .* \/ ([0-9]+) = .*/\1/p' <<<"$out")
    t=$(sed -nE 's/^Probe time: (.*)/\1/p' <<<"$out")
    cell[$name,f3]="${verdict:-no verdict}|${size:--}|$(mib $((${w:-0} * bs)))|$(mib $((${r:-0} * bs)))|${t:--}"
}

selected() {
    [ ${#only[@]} -eq 0 ] && return 0
    local n
    for n in "${only[@]}"; do [ "$n" = "$1" ] && return 0; done
    return 1
}

ran=()
for c in "${cases[@]}"; do
    IFS='|' read -r name sector args pargs want wantsize <<<"$c"
    selected "$name" || continue
    ran+=("$name")
    run_probe "$name" "$sector" "$args" "$pargs" "$want" "$wantsize"
    run_f3probe "$name" "$sector" "$args"
done
[ ${#ran[@]} -gt 0 ] || { echo "e2e: no case is named ${only[*]} (see --list)" >&2; exit 2; }

echo
echo "| Case | probe verdict | probe real size (bytes) | probe written | probe read | probe time | f3probe verdict | f3probe size | f3probe written | f3probe read | f3probe time |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for name in "${ran[@]}"; do
    echo "| $name | ${cell[$name,p]//|/ | } | ${cell[$name,f3]//|/ | } |"
done
if [ "$failures" -gt 0 ]; then
    echo "e2e: $failures probe run(s) failed"
    exit 1
fi
echo "e2e: all probe runs passed"
