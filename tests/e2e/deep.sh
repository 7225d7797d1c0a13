#!/usr/bin/env bash
# End-to-end: corvane-cli test --deep on counterfeit drives that fakeflash serves behind loop
# devices, beside f3write + f3read on a file system (exFAT where the kernel has it, else ext4)
# of a fresh device of the same kind, and on the genuine ones beside a bare dd oflag=direct
# bs=4M over the whole device.
#
#   tests/e2e/deep.sh [--build DIR] [--case NAME]... [--no-f3] [--no-dd] [--list]
#
# Checks the deep test's verdicts and its ranges where a case gives them, that a run stopped by
# Ctrl-C and resumed ends as one that ran through, and prints a Markdown table of both tools:
# verdict, time, bytes written, and the write rate against dd's. --no-f3 and --no-dd leave the
# peer tools out: the verdicts alone, as the test command checks them. Needs root,
# /dev/loop-control and /dev/fuse; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
f3=1
with_dd=1
list=0
only=()
usage() { sed -n '6,12p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    --case) only+=("${2:?--case needs a name}"); shift ;;
    --no-f3) f3=0 ;;
    --no-dd) with_dd=0 ;;
    --list) list=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "e2e: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
cli=${CORVANE_CLI:-$build/src/corvane-cli}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

# name | fakeflash drive arguments | verdict | a line the report must hold ("" for none) |
# dd beside it (genuine drives) | Ctrl-C and --resume
cases=(
    "genuine-2GiB|--size 2GiB|genuine|Largest good prefix: 2147483648 bytes (2.00 GiB)|dd|"
    "genuine-1GiB-at-150MB/s|--size 1GiB --write-rate 150MB|genuine||dd|"
    "slows-down-past-512MiB-of-1GiB|--size 1GiB --write-rate 400MB --slow-after 512MiB --slow-rate 100MB|genuine|||"
    "remap-3GB-keeping-1GiB|--size 3GB --remap 1GiB|loses data|Good: 1073741312 bytes (1024.00 MiB), lost: 1926258688 bytes (1.79 GiB), damaged (read or write errors): 0 bytes (0.00 MiB)||"
    "limbo-past-1GiB-of-2GiB|--size 2GiB --real 1GiB --beyond zeros|loses data|Largest good prefix: 1073741824 bytes (1.00 GiB)||resume"
    "wrap-512MiB-of-2GB|--size 2GB --real 512MiB --beyond wrap|loses data|Bad range: bytes 0 to 389386239 (371.35 MB): alias||"
    "errors-past-1GiB-of-2GiB|--size 2GiB --real 1GiB --beyond error|I/O errors|Bad range: bytes 1073741824 to 2147483647 (1.00 GB): write error||"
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

work=$(mktemp -d /tmp/corvane-deep.XXXXXX)
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config TMPDIR=$work
fsmnt=""
source "$root/tests/e2e/fake_device.sh"
cleanup() {
    [ -n "$fsmnt" ] && { umount "$fsmnt" 2>/dev/null; rmdir "$fsmnt" 2>/dev/null; fsmnt=""; }
    detach
}
trap 'cleanup; rm -rf "$work"' EXIT
trap 'cleanup; rm -rf "$work"; exit 130' INT TERM

gib() { awk -v b="$1" 'BEGIN { printf "%.2f GiB", b / 1073741824 }'; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
failures=0
declare -A cell

# The figures of a deep report that do not depend on time: what a resumed run must match.
figures() { grep -E "^(Verdict|Good|Largest good prefix|Bad range|and [0-9]+ more)" <<<"$1"; }

deep_run() { # ARGS...: runs the deep test on the current device; sets out, rc, secs
    local t0
    t0=$(now)
    # shellcheck disable=SC2068
    out=$(timeout -k 10 3600 "$cli" test "$cur_loop" --deep --yes --allow-fixed "$@" </dev/null 2>&1)
    rc=$?
    secs=$(since "$t0")
}

run_deep() {
    local name=$1 args=$2 want=$3 line=$4 verdict written rate loss transfer status=PASS
    # shellcheck disable=SC2086
    attach 512 $args || { detach; failures=$((failures + 1)); cell[$name,d]="setup failed|-|-|-"; return; }
    deep_run
    detach
    through=$out
    verdict=$(sed -n 's/^Verdict: //p' <<<"$out")
    written=$(sed -nE 's/^Blocks of 4 KiB written: ([0-9]+) .*/\1/p' <<<"$out")
    rate=$(sed -nE 's/^Write pass: [^,]*, ([0-9.]+) MB\/s.*/\1/p' <<<"$out")
    transfer=$(sed -nE 's/.* in transfers of ([0-9]+) KiB.*/\1/p' <<<"$out")
    loss=$(sed -nE 's/^First loss seen after writing: ([0-9]+) bytes.*/\1/p' <<<"$out")
    if [ "$verdict" != "$want" ] || { [ -n "$line" ] && ! grep -qxF -- "$line" <<<"$out"; }; then
        status=FAIL
        failures=$((failures + 1))
    fi
    echo "e2e: $status $name deep: exit $rc, $verdict, $(gib $((${written:-0} * 4096))) written, write pass ${rate:-?} MB/s in transfers of ${transfer:-?} KiB, ${secs} s"
    [ "$status" = FAIL ] && { echo "e2e:   expected '$want' and '$line'; the output:"; sed 's/^/e2e:   | /' <<<"$out"; }
    cell[$name,d]="${verdict:-none}$([ "$status" = FAIL ] && echo " (UNEXPECTED)")|$secs s|$(gib $((${written:-0} * 4096)))|$([ -n "$loss" ] && gib "$loss" || echo -)"
    cell[$name,rate]=${rate:-0}
    [ "$want" = genuine ] && { cell[$name,s]="-|-"; return; }
    # The fast verdict: the same kind of drive, ended at the first loss.
    # shellcheck disable=SC2086
    attach 512 $args || { detach; cell[$name,s]="setup failed|-"; return; }
    deep_run --stop-at-first
    detach
    written=$(sed -nE 's/^Blocks of 4 KiB written: ([0-9]+) .*/\1/p' <<<"$out")
    echo "e2e: $name deep --stop-at-first: exit $rc, $(gib $((${written:-0} * 4096))) written, ${secs} s"
    cell[$name,s]="$secs s|$(gib $((${written:-0} * 4096)))"
}

run_resume() {
    local name=$1 args=$2 pid stopped resumed
    # Paced, so that the Ctrl-C 3 s in lands in the write pass: unpaced, a 2 GiB run can end
    # before that. Pacing changes no verdict, count or range, which are what is compared.
    # shellcheck disable=SC2086
    attach 512 $args --write-rate 200MB || { detach; failures=$((failures + 1)); return; }
    "$cli" test "$cur_loop" --deep --yes --allow-fixed </dev/null >"$work/stop.out" 2>&1 &
    pid=$!
    sleep 3
    kill -INT "$pid"
    wait "$pid"
    stopped=$?
    deep_run --resume
    resumed=$rc
    detach
    if [ "$stopped" = 2 ] && [ "$resumed" = 1 ] && [ "$(figures "$out")" = "$(figures "$through")" ]; then
        echo "e2e: PASS $name Ctrl-C then --resume: $(grep -E '^Stopped in' "$work/stop.out"); resumed to the same verdict and ranges"
    else
        failures=$((failures + 1))
        echo "e2e: FAIL $name Ctrl-C (exit $stopped, want 2) then --resume (exit $resumed, want 1):"
        sed 's/^/e2e:   stopped | /' "$work/stop.out"
        sed 's/^/e2e:   resumed | /' <<<"$out"
        sed 's/^/e2e:   through | /' <<<"$through"
    fi
}

run_f3() {
    local name=$1 args=$2 t0 w r lost written
    if [ "$f3" = 0 ] || ! command -v f3write >/dev/null || ! command -v mkfs.exfat >/dev/null; then
        cell[$name,f3]="not run|-|-"
        return
    fi
    # shellcheck disable=SC2086
    attach 512 $args || { detach; cell[$name,f3]="setup failed|-|-"; return; }
    fsmnt=$(mktemp -d "$work/fs.XXXXXX")
    # exFAT as on a flash drive where the kernel has it, else ext4 (no reserved blocks).
    local fs=exFAT
    if ! grep -qw exfat /proc/filesystems || ! mkfs.exfat "$cur_loop" >/dev/null 2>&1 ||
        ! mount -t exfat "$cur_loop" "$fsmnt" 2>/dev/null; then
        fs=ext4
        if ! mkfs.ext4 -q -F -m 0 -E nodiscard "$cur_loop" >/dev/null 2>&1 ||
            ! mount -t ext4 "$cur_loop" "$fsmnt" 2>/dev/null; then
            cleanup
            cell[$name,f3]="no file system|-|-"
            return
        fi
    fi
    t0=$(now)
    w=$(timeout -k 10 3600 f3write "$fsmnt" 2>&1)
    written=$(find "$fsmnt" -name '*.h2w' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    r=$(timeout -k 10 3600 f3read "$fsmnt" 2>&1)
    secs=$(since "$t0")
    cleanup
    lost=$(sed -nE 's/^ *Data LOST: ([^(]*[^ (]).*/\1/p' <<<"$r")
    if [ -z "$lost" ]; then
        cell[$name,f3]="no verdict|$secs s|$(gib "$written")"
        sed 's/^/e2e:   f3 | /' <<<"$w$r" | tail -20
    elif [ "$lost" = "0.00 Byte" ]; then
        cell[$name,f3]="no data lost ($fs)|$secs s|$(gib "$written")"
    else
        cell[$name,f3]="$lost lost ($fs)|$secs s|$(gib "$written")"
    fi
    echo "e2e: $name f3write + f3read: ${cell[$name,f3]//|/, }"
}

# A bare dd over the whole of a fresh device of the same kind, of random bytes like the deep
# test's (fakeflash keeps zeros in a few bytes, which would flatter dd). It runs before and after
# the deep test, and the deep test's write pass is set against the mean of the two, so that a
# change in what else the machine is doing weighs on both alike.
run_dd() { # NAME ARGS: appends dd's rate in MB/s to cell[NAME,ddrates]
    local name=$1 args=$2 bytes out secs
    # shellcheck disable=SC2086
    attach 512 $args || { detach; return; }
    bytes=$(blockdev --getsize64 "$cur_loop")
    [ -f "$work/random.bin" ] || head -c "$bytes" /dev/urandom >"$work/random.bin"
    out=$(dd if="$work/random.bin" of="$cur_loop" oflag=direct bs=4M 2>&1)
    detach
    secs=$(sed -nE 's/.* copied, ([0-9.]+) s.*/\1/p' <<<"$out")
    cell[$name,ddrates]+=" $(awk -v b="$bytes" -v s="$secs" 'BEGIN { printf "%.1f", b / s / 1e6 }')"
}

dd_ratio() {
    local name=$1 rates=${cell[$1,ddrates]:-} mean ratio
    rm -f "$work/random.bin"
    if [ -z "$rates" ]; then cell[$name,dd]="-|-|-"; return; fi
    mean=$(awk '{ s = 0; for (i = 1; i <= NF; i++) s += $i; printf "%.1f", s / NF }' <<<"$rates")
    ratio=$(awk -v d="${cell[$name,rate]}" -v r="$mean" 'BEGIN { printf "%.2f", d / r }')
    echo "e2e: $name dd oflag=direct bs=4M:$rates MB/s (mean $mean); the deep test's write pass ${cell[$name,rate]} MB/s, ratio $ratio"
    cell[$name,dd]="$mean MB/s|${cell[$name,rate]} MB/s|$ratio"
}

selected() {
    [ ${#only[@]} -eq 0 ] && return 0
    local n
    for n in "${only[@]}"; do [ "$n" = "$1" ] && return 0; done
    return 1
}

ran=()
for c in "${cases[@]}"; do
    IFS='|' read -r name args want line dd resume <<<"$c"
    [ "$with_dd" = 1 ] || dd=""
    selected "$name" || continue
    ran+=("$name")
    [ "$dd" = dd ] && run_dd "$name" "$args"
    run_deep "$name" "$args" "$want" "$line"
    [ "$resume" = resume ] && run_resume "$name" "$args"
    if [ "$dd" = dd ]; then
        run_dd "$name" "$args"
        dd_ratio "$name"
    else
        cell[$name,dd]="-|-|-"
    fi
    run_f3 "$name" "$args"
done
[ ${#ran[@]} -gt 0 ] || { echo "e2e: no case is named ${only[*]} (see --list)" >&2; exit 2; }

echo
echo "| Case | deep verdict | deep time | deep written | first loss seen after writing | --stop-at-first time | --stop-at-first written | f3write + f3read verdict | f3 time | f3 written | dd bs=4M, before and after | deep write pass | ratio |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for name in "${ran[@]}"; do
    echo "| $name | ${cell[$name,d]//|/ | } | ${cell[$name,s]//|/ | } | ${cell[$name,f3]//|/ | } | ${cell[$name,dd]//|/ | } |"
done
if [ "$failures" -gt 0 ]; then
    echo "e2e: $failures deep run(s) failed"
    exit 1
fi
echo "e2e: all deep runs passed"
