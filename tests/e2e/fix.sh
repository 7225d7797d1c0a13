#!/usr/bin/env bash
# End-to-end: corvane-cli fix on counterfeit drives that fakeflash serves behind loop devices.
#
#   tests/e2e/fix.sh [--build DIR]
#
# For a fake that drops writes past 3 GiB, one that wraps at 1 GiB, a chain and one whose reads
# fail past 8 GiB: the probe's closing lines name the fix with the real size; that command makes
# one partition that blkid reports as exFAT and that ends below the real size; fakeflash's own
# record of the requests shows that nothing was written past the real size; and the partition's
# whole extent, written through its device node, reads back intact. A small fake is fixed with
# FAT32 by the fix's own probe. Then the refusals (an area under 32 MiB, given or probed; an
# area given larger than the drive keeps; a remapping fake; a drive gone during the probe; a
# simulated drive; no terminal to ask on; a fixed drive without --allow-fixed; a read-only or
# mounted device, a partition, an image file): each exits 3 with one line, and the device is
# unchanged where nothing ran before the refusal (no partition table where the probe ran).
# Needs root, /dev/loop-control and /dev/fuse; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
[ "${1:-}" = --build ] && build=$(cd "${2:?--build needs a folder}" && pwd)
cli=${CORVANE_CLI:-$build/src/corvane-cli}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

skip() { echo "fix: skipped: $*"; exit 0; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices and mount FUSE"
[ -e /dev/loop-control ] || skip "this machine has no loop device support (/dev/loop-control)"
[ -e /dev/fuse ] || skip "this machine has no FUSE support (/dev/fuse)"
for tool in sfdisk blkid blockdev mkfs.exfat mkfs.vfat mkfs.ext4 python3; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
for bin in "$cli" "$fakeflash"; do
    [ -x "$bin" ] || { echo "fix: $bin is not built" >&2; exit 1; }
done

source "$root/tests/e2e/fake_device.sh"
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
extra=()
cleanup() {
    detach
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    for d in "${extra[@]}"; do detach_loop "$d"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT TERM
GiB=$((1 << 30)) MiB=$((1 << 20))
failures=0
cases=0
began=$SECONDS

pass() { echo "fix: PASS $*"; }
fail() {
    failures=$((failures + 1))
    echo "fix: FAIL $*"
}

# The partition node of the loop device: devtmpfs makes it; without it, from sysfs.
partition_node() {
    local name sys
    name=$(basename "$1")
    sys=/sys/block/$name/${name}p1
    [ -e "$sys/dev" ] || return 1
    [ -b "$1p1" ] || mknod "$1p1" b $(tr ':' ' ' <"$sys/dev")
    echo "$1p1"
}

# The furthest byte that fakeflash's record shows written after line $2 of record $1.
written_end() {
    tail -n +"$(($2 + 1))" "$1" | awk '/^write\[[0-9]+\] [0-9]+ bytes to [0-9]+ flags/ {
        e = $2 + $5; if (e > m) m = e } END { printf "%d\n", m }'
}

# Writes the block device $1 whole with blocks that name their own MiB, by direct I/O, then reads
# it back: "ok BYTES", or what differed.
cat >"$work/fill.py" <<'PY'
import mmap, os, struct, sys
dev = sys.argv[1]
chunk = 4 << 20
fd = os.open(dev, os.O_RDWR | os.O_DIRECT)
size = os.lseek(fd, 0, os.SEEK_END)
buf = mmap.mmap(-1, chunk)
def fill(at, n):
    # One 4-byte group a MiB (cheap for fakeflash's memory), different in every MiB.
    for m in range(n // (1 << 20)):
        buf[m << 20:(m + 1) << 20] = struct.pack("<I", 0x5A000000 | ((at >> 20) + m)) * (1 << 18)
for phase in ("write", "read"):
    at = 0
    while at < size:
        n = min(chunk, size - at)
        if phase == "write":
            fill(at, n)
            os.pwritev(fd, [memoryview(buf)[:n]], at)
        else:
            got = bytearray(n)
            view = memoryview(buf)[:n]
            if os.preadv(fd, [view], at) != n:
                print("short read at", at); sys.exit(1)
            got[:] = view
            fill(at, n)
            if got != buf[:n]:
                print("differs at byte", at); sys.exit(1)
        at += n
    os.fsync(fd)
print("ok", size)
PY

# fixed NAME SECTOR REAL-BYTES FAKEFLASH-ARGS...: probe, the fix it names, then the checks.
fixed() {
    local what=$1 sector=$2 real=$3 record out rc named mark end part start size type fill
    shift 3
    cases=$((cases + 1))
    record=$work/$what.record
    loop_partscan=1 attach "$sector" "$@" --debug 2>"$record" || { fail "$what: no fake drive"; detach; return; }
    out=$("$cli" test "$cur_loop" --probe --yes --allow-fixed 2>&1)
    named=$(grep -o "corvane-cli fix $cur_loop --size [0-9]*" <<<"$out")
    if [ "$named" != "corvane-cli fix $cur_loop --size $real" ]; then
        fail "$what: the probe's closing lines name '$named', not the fix with $real bytes"
        sed 's/^/fix:   | /' <<<"$out"
        detach
        return
    fi
    mark=$(wc -l <"$record")
    out=$("$cli" fix "$cur_loop" --size "$real" --yes --allow-fixed 2>&1)
    rc=$?
    end=$(written_end "$record" "$mark")
    part=$(partition_node "$cur_loop")
    start=$(cat "/sys/block/$(basename "$cur_loop")/$(basename "$cur_loop")p1/start" 2>/dev/null)
    size=$(cat "/sys/block/$(basename "$cur_loop")/$(basename "$cur_loop")p1/size" 2>/dev/null)
    type=$([ -n "$part" ] && blkid -o value -s TYPE "$part")
    parts=$(ls -d /sys/block/"$(basename "$cur_loop")"/"$(basename "$cur_loop")"p* 2>/dev/null | wc -l)
    if [ "$rc" != 0 ] || [ "$type" != exfat ] || [ "$parts" != 1 ] ||
        [ $(((start + size) * 512 + 4 * MiB)) -gt "$real" ] || [ "$end" -gt "$real" ]; then
        fail "$what: exit $rc, $parts partition(s), type '$type', ends at byte $(((start + size) * 512)), written up to byte $end; real size $real"
        sed 's/^/fix:   | /' <<<"$out"
        detach
        return
    fi
    mark=$(wc -l <"$record")
    fill=$(python3 "$work/fill.py" "$part" 2>&1)
    end=$(written_end "$record" "$mark")
    if [ "$fill" = "ok $((size * 512))" ] && [ "$end" -le "$real" ]; then
        pass "$what: one exFAT partition of $((size * 512)) bytes ending $((real - (start + size) * 512)) bytes below the real size; nothing written past it; its whole extent reads back"
    else
        fail "$what: the partition's extent: $fill; written up to byte $end of $real"
    fi
    detach
}

fixed limbo-past-3GiB 512 $((3 * GiB)) --size 16GB --real 3GiB --beyond zeros
fixed wrap-at-1GiB 512 $((1 * GiB)) --size 32GB --real 1GiB --beyond wrap
fixed chain-3GiB-of-every-4GiB 512 $((3 * GiB)) --size 16GB --real 3GiB --wrap 4GiB --beyond wrap
fixed read-errors-past-8GiB 512 $((8 * GiB)) --size 16GB --real 8GiB --beyond read-error

# The fix's own probe, on 4096-byte sectors, with FAT32.
cases=$((cases + 1))
if loop_partscan=1 attach 4096 --size 4GiB --real 100MiB --beyond zeros; then
    out=$("$cli" fix "$cur_loop" --fat32 --yes --allow-fixed 2>&1)
    rc=$?
    part=$(partition_node "$cur_loop")
    type=$([ -n "$part" ] && blkid -o value -s TYPE "$part")
    bytes=$([ -n "$part" ] && blockdev --getsize64 "$part")
    if [ "$rc" = 0 ] && [ "$type" = vfat ] && [ "$bytes" = $((92 * MiB)) ] &&
        grep -q "verified area: .*(104857600 bytes), found by the probe" <<<"$out"; then
        pass "the fix's own probe, FAT32 on 4096-byte sectors: $bytes bytes below 100 MiB"
    else
        fail "the fix's own probe: exit $rc, type '$type', $bytes bytes"
        sed 's/^/fix:   | /' <<<"$out"
    fi
else
    fail "no fake drive for the fix's own probe"
fi
detach

# refused NAME DEVICE EXPECTED-LINE COMMAND...: exit 3, that one line, no byte of DEVICE changed.
refused() {
    local what=$1 device=$2 want=$3 before after err rc
    shift 3
    cases=$((cases + 1))
    sync
    before=$(sha256sum <"$device")
    err=$("$@" 2>&1 >/dev/null </dev/null)
    rc=$?
    sync
    after=$(sha256sum <"$device")
    if [ "$rc" = 3 ] && [ "$err" = "$want" ] && [ "$before" = "$after" ]; then
        pass "refused: $what"
    else
        fail "refused: $what: exit $rc (want 3), device $([ "$before" = "$after" ] && echo unchanged || echo CHANGED)"
        echo "fix:   want: $want"
        echo "fix:   got:  $err"
    fi
}
# refused_after_probe NAME EXPECTED-LINE-PATTERN COMMAND...: exit 3 with that line once the
# probe has run, and no partition table written.
refused_after_probe() {
    local what=$1 want=$2 err rc pt
    shift 2
    cases=$((cases + 1))
    err=$("$@" 2>&1 >/dev/null </dev/null)
    rc=$?
    pt=$(blkid -p -o value -s PTTYPE "$cur_loop" 2>/dev/null)
    if [ "$rc" = 3 ] && [ "$(wc -l <<<"$err")" = 1 ] && grep -Eq "$want" <<<"$err" && [ -z "$pt" ]; then
        pass "refused: $what"
    else
        fail "refused: $what: exit $rc (want 3), partition table '$pt'"
        echo "fix:   want: $want"
        echo "fix:   got:  $err"
    fi
}

if attach 512 --size 256MB --real 30MiB --beyond zeros; then
    refused "a verified area under 32 MiB" "$cur_loop" \
        "corvane-cli: $cur_loop was not partitioned: its verified area of 30.00 MiB is under 32 MiB, too small for a partition" \
        "$cli" fix "$cur_loop" --size 30MiB --yes --allow-fixed
    refused "not confirmed: no terminal to ask on" "$cur_loop" \
        "corvane-cli: no terminal to ask for confirmation on; pass --yes to confirm that everything on $cur_loop may be destroyed" \
        "$cli" fix "$cur_loop" --size 30MiB --allow-fixed
    refused "a drive the system does not call removable, without --allow-fixed" "$cur_loop" \
        "corvane-cli: $cur_loop is not a removable drive; pass --allow-fixed to fix it anyway (everything on it will be destroyed)" \
        "$cli" fix "$cur_loop" --size 200MB --yes
    refused "an area given larger than what the drive keeps" "$cur_loop" \
        "corvane-cli: $cur_loop was not partitioned: the block written to sector $((196 * MiB / 512 - 1)) did not read back as written: the drive does not keep the area given; no table was written" \
        "$cli" fix "$cur_loop" --size 200MiB --yes --allow-fixed
    refused_after_probe "the probe's area under 32 MiB" \
        "^corvane-cli: $cur_loop was not partitioned: its verified area of 30.00 MiB is under 32 MiB" \
        "$cli" fix "$cur_loop" --yes --allow-fixed
fi
detach

# A fake that keeps its latest 2 GiB written passes the probe, which writes less: refused as
# a drive with no smaller area, and said to be unfixable if it keeps its latest writes.
if attach 512 --size 8GB --remap 2GiB; then
    refused_after_probe "a remapping fake that passes the probe" \
        "found all of $cur_loop good: there is no smaller area.*its good area is not a place" \
        "$cli" fix "$cur_loop" --yes --allow-fixed
fi
detach

# A drive that goes away during the probe: paced, so that the probe is still writing when the
# drive goes (unpaced, it can end within the two seconds).
cases=$((cases + 1))
if attach 512 --size 8GB --write-rate 100MB; then
    "$cli" fix "$cur_loop" --yes --allow-fixed >/dev/null 2>"$work/gone.err" </dev/null &
    fixer=$!
    sleep 2
    kill "$cur_pid"
    wait "$cur_pid" 2>/dev/null
    cur_pid=""
    wait "$fixer"
    rc=$?
    if [ "$rc" = 3 ] && grep -q "^corvane-cli: $cur_loop stopped answering during the probe; nothing more was written$" "$work/gone.err"; then
        pass "refused: a drive gone during the probe"
    else
        fail "refused: a drive gone during the probe: exit $rc"
        sed 's/^/fix:   | /' "$work/gone.err"
    fi
fi
detach

# The deep test of a fake that keeps its latest writes names no fix (simulated: it writes whole).
cases=$((cases + 1))
out=$(CORVANE_SIM="$root/tests/cli/bay_deep.ini" "$cli" test G: --deep --yes 2>&1)
if grep -q "its good area is not a place" <<<"$out" && ! grep -q "corvane-cli fix" <<<"$out"; then
    pass "the deep test of a remapping fake names no fix: its good area is not a place"
else
    fail "the deep test of a remapping fake"
    sed 's/^/fix:   | /' <<<"$out"
fi

# The deep test of a drive whose reads fail past 64 MiB names the fix with its good prefix.
cases=$((cases + 1))
printf '[E:]\nsize = 256MiB\nread_errors = 131072-524287\n' >"$work/errors.ini"
out=$(CORVANE_SIM="$work/errors.ini" "$cli" test E: --deep --yes 2>&1)
if grep -q "corvane-cli fix E: --size $((64 * MiB))$" <<<"$out"; then
    pass "the deep test of a drive with read errors past 64 MiB names the fix with 64 MiB"
else
    fail "the deep test of a drive with read errors past 64 MiB"
    sed 's/^/fix:   | /' <<<"$out"
fi

# A simulated drive: the commands, and nothing run.
cases=$((cases + 1))
out=$(CORVANE_SIM="$root/tests/cli/bay5.ini" "$cli" fix F: --size 8GiB --yes 2>"$work/sim.err")
rc=$?
if [ "$rc" = 3 ] && [ "$(cat "$work/sim.err")" = "corvane-cli: F: is a simulated drive: nothing was written" ] &&
    grep -q "start=8192, size=16760832, type=7" <<<"$out"; then
    pass "refused: a simulated drive, with the commands printed"
else
    fail "refused: a simulated drive: exit $rc"
    sed 's/^/fix:   | /' "$work/sim.err" <<<"$out"
fi

# The target checks: a read-only device, and a device with a mounted file system (mounted
# read-only, so that its own journal writes nothing while the device is compared).
new_loop() { # new_loop SIZE [losetup options...]
    local img
    img=$(mktemp "$work/extra.XXXXXX")
    truncate -s "$1" "$img"
    shift
    losetup -f --show "$@" "$img"
}
if ro=$(new_loop 256M -r); then
    extra+=("$ro")
    refused "a read-only device" "$ro" \
        "corvane-cli: $ro is read-only (write-protected); nothing can be tested on it" \
        "$cli" fix "$ro" --size 200MB --yes --allow-fixed
fi
mkdir -p "$work/mnt"
if held=$(new_loop 256M) && extra+=("$held") &&
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$held" && mount -o ro,noload "$held" "$work/mnt"; then
    refused "a device with a mounted file system" "$held" \
        "corvane-cli: $held has a mounted file system ($work/mnt); unmount it first, then run the test again" \
        "$cli" fix "$held" --size 200MB --yes --allow-fixed
    umount "$work/mnt"
fi

# Only a whole drive takes a table: not a partition, not an image file.
img=$work/parted.img
truncate -s 256M "$img"
if printf 'label: dos\n,,L\n' | sfdisk -q "$img" >/dev/null && parted=$(losetup -P -f --show "$img"); then
    extra+=("$parted")
    partx -a "$parted" 2>/dev/null
    if part=$(partition_node "$parted"); then
        refused "a partition, not a whole drive" "$parted" \
            "corvane-cli: $part is not a whole drive (a partition or a volume of one): only a whole drive takes a partition table; nothing was written" \
            "$cli" fix "$part" --size 200MB --yes --allow-fixed
    fi
fi
truncate -s 256M "$work/plain.img"
refused "an image file" "$work/plain.img" \
    "corvane-cli: $work/plain.img is not a block device: only a whole drive takes a partition table; nothing was written" \
    "$cli" fix "$work/plain.img" --size 200MB --yes --allow-fixed

echo "fix: $((cases - failures)) of $cases cases passed in $((SECONDS - began)) s"
[ "$failures" = 0 ]
