#!/usr/bin/env bash
# End-to-end: corvane-cli refuses a loop device that is in use, and writes nothing to it: a
# mounted ext4 file system (on the whole device and on its partition), swap in use on the
# device, an active swap file in its file system, a file system mounted where the running
# system lives (/boot, in a mount namespace of its own so the machine's /boot is untouched), a
# file system mounted in another mount namespace (also with CORVANE_SIM set but empty), the
# external journal of a mounted file system, a loop device stacked on the target, a read-only
# device in every mode, one device named twice, and a link moved to another device while the
# question waits.
# A partition that is not in use is tested as a volume of its own, and nothing outside it is
# written.
#   tests/e2e/refusals.sh [--build DIR]
# Needs root and loop devices; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
[ "${1:-}" = --build ] && build=$(cd "${2:?--build needs a folder}" && pwd)
cli=${CORVANE_CLI:-$build/src/corvane-cli}

skip() { echo "refusals: skipped: $*"; exit 0; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices and mount file systems"
[ -e /dev/loop-control ] || skip "this machine has no loop device support (/dev/loop-control)"
for tool in sfdisk partx mkfs.ext4 mkswap swapon unshare; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
[ -x "$cli" ] || { echo "refusals: $cli is not built" >&2; exit 1; }

source "$root/tests/e2e/teardown.sh"
work=$(mktemp -d)
export TMPDIR=$work XDG_CONFIG_HOME=$work/config
loop=""
extra=()
ns_holder=""
cleanup() {
    [ -n "$ns_holder" ] && kill "$ns_holder" 2>/dev/null
    swapoff "$work/mnt/swapfile" 2>/dev/null
    [ -n "$loop" ] && swapoff "$loop" 2>/dev/null
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    [ -n "$loop" ] && { rm -f "${loop}p1"; detach_loop "$loop"; }
    for d in "${extra[@]}"; do detach_loop "$d"; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
cases=0

# The image: a DOS partition table with one partition from 1 MiB, behind a loop device. There
# is no udev here to make the partition's node: it is made from sysfs.
image=$work/disk.img
truncate -s 256M "$image"
printf 'label: dos\n,,L\n' | sfdisk -q "$image" >/dev/null || { echo "refusals: sfdisk failed" >&2; exit 1; }
loop=$(losetup -P -f --show "$image") || skip "no free loop device"
name=$(basename "$loop")
partx -a "$loop" 2>/dev/null
[ -e "/sys/block/$name/${name}p1/dev" ] || skip "the kernel does not show the loop device's partition"
[ -e "${loop}p1" ] || mknod "${loop}p1" b $(tr ':' ' ' <"/sys/block/$name/${name}p1/dev")
part=${loop}p1
mkdir -p "$work/mnt"

# refused NAME EXPECTED-STDERR TARGET [COMMAND PREFIX...]: exit 3, the line, no byte changed.
refused() {
    local what=$1 want=$2 target=$3 before after err rc
    shift 3
    cases=$((cases + 1))
    sync
    before=$(sha256sum <"$loop")
    err=$("$@" "$cli" test "$target" --yes --allow-fixed 2>&1 >/dev/null)
    rc=$?
    sync
    after=$(sha256sum <"$loop")
    if [ "$rc" = 3 ] && [ "$err" = "$want" ] && [ "$before" = "$after" ]; then
        echo "refusals: PASS $what"
    else
        failures=$((failures + 1))
        echo "refusals: FAIL $what: exit $rc (want 3), device $([ "$before" = "$after" ] && echo unchanged || echo CHANGED)"
        echo "refusals:   want: $want"
        echo "refusals:   got:  $err"
    fi
}

# A file system mounted from the partition, with its lazy initialisation done at once so that
# nothing writes to the device behind the test's back.
mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$part" || { echo "refusals: mkfs failed" >&2; exit 1; }
mount "$part" "$work/mnt" || skip "cannot mount ext4 here"
refused "whole device with a mounted partition" \
    "corvane-cli: $loop has a mounted file system ($work/mnt); unmount it first, then run the test again" "$loop"
refused "the mounted partition itself" \
    "corvane-cli: $part has a mounted file system ($work/mnt); unmount it first, then run the test again" "$part"

# An active swap file in that file system.
if fallocate -l 16M "$work/mnt/swapfile" && chmod 600 "$work/mnt/swapfile" &&
    mkswap -q "$work/mnt/swapfile" >/dev/null && swapon "$work/mnt/swapfile" 2>/dev/null; then
    refused "whole device with an active swap file" \
        "corvane-cli: $loop holds the running system (swap $work/mnt/swapfile); it is never tested" "$loop"
    swapoff "$work/mnt/swapfile"
else
    echo "refusals: skipped: swap file (swapon refused on this machine)"
fi
umount "$work/mnt"

# Swap in use on the whole device.
if mkswap -q "$loop" >/dev/null && swapon "$loop" 2>/dev/null; then
    refused "swap in use on the device" \
        "corvane-cli: $loop holds the running system (swap $loop); it is never tested" "$loop"
    swapoff "$loop"
else
    echo "refusals: skipped: swap device (swapon refused on this machine)"
fi

# A file system at /boot: one the running system needs. Mounted in a private mount namespace,
# where the CLI runs too.
printf 'label: dos\n,,L\n' | sfdisk -q --wipe always "$loop" >/dev/null 2>&1
partx -u "$loop" 2>/dev/null
mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$part" >/dev/null
cat >"$work/boot.sh" <<INNER
mount --make-rprivate / && mount -o ro,noload "$part" /boot || exit 99
exec "\$@"
INNER
refused "a file system at /boot" \
    "corvane-cli: $loop holds the running system (/boot); it is never tested" "$loop" \
    unshare -m bash "$work/boot.sh"

# A partition not in use is a volume of its own: tested, and the table before it untouched.
cases=$((cases + 1))
table_before=$(head -c 1048576 "$loop" | sha256sum)
out=$("$cli" test "$part" --yes --allow-fixed --quiet 2>&1)
rc=$?
table_after=$(head -c 1048576 "$loop" | sha256sum)
if [ "$rc" = 0 ] && [ "$table_before" = "$table_after" ]; then
    echo "refusals: PASS a partition not in use is tested alone"
else
    failures=$((failures + 1))
    echo "refusals: FAIL a partition not in use: exit $rc, table $([ "$table_before" = "$table_after" ] && echo unchanged || echo CHANGED)"
    sed 's/^/refusals:   | /' <<<"$out"
fi

# refused_on DEVICE NAME EXPECTED-STDERR COMMAND...: the command exits 3 with that one line, and
# no byte of DEVICE changed.
refused_on() {
    local device=$1 what=$2 want=$3 before after err rc
    shift 3
    cases=$((cases + 1))
    sync
    before=$(sha256sum <"$device")
    err=$("$@" 2>&1 >/dev/null)
    rc=$?
    sync
    after=$(sha256sum <"$device")
    if [ "$rc" = 3 ] && [ "$err" = "$want" ] && [ "$before" = "$after" ]; then
        echo "refusals: PASS $what"
    else
        failures=$((failures + 1))
        echo "refusals: FAIL $what: exit $rc (want 3), device $([ "$before" = "$after" ] && echo unchanged || echo CHANGED)"
        echo "refusals:   want: $want"
        echo "refusals:   got:  $err"
    fi
}

# A file system mounted in another mount namespace (a container's, a service's): this
# process's mount table does not show it.
printf 'label: dos\n,,L\n' | sfdisk -q --wipe always "$loop" >/dev/null 2>&1
partx -u "$loop" 2>/dev/null
mkfs.ext4 -q -F -L Photos -E lazy_itable_init=0,lazy_journal_init=0 "$part" >/dev/null
unshare -m --propagation private bash -c "mount '$part' '$work/mnt' && touch '$work/ns-ready' && exec sleep 60" &
ns_holder=$!
for _ in $(seq 50); do [ -e "$work/ns-ready" ] && break; sleep 0.1; done
refused_on "$loop" "a file system mounted in another mount namespace" \
    "corvane-cli: $loop has a mounted file system ($work/mnt in the mount namespace of process $ns_holder); unmount it first, then run the test again" \
    "$cli" test "$loop" --yes --allow-fixed
# An empty CORVANE_SIM is no bay: the machine's drives, with every check.
refused_on "$loop" "CORVANE_SIM= set but empty, with a held device" \
    "corvane-cli: $part has a mounted file system ($work/mnt in the mount namespace of process $ns_holder); unmount it first, then run the test again" \
    env CORVANE_SIM= "$cli" test "$part" --yes --allow-fixed
kill "$ns_holder" 2>/dev/null
wait "$ns_holder" 2>/dev/null

ns_holder=""

# Devices of their own for the cases below.
new_loop() { # new_loop SIZE [losetup options...]: a loop device over a new image
    local img
    img=$(mktemp "$work/extra.XXXXXX")
    truncate -s "$1" "$img"
    shift
    losetup -f --show "$@" "$img"
}

# The external journal of a mounted ext4 file system: the kernel holds it, nothing mounts it.
# Its inode tables are initialised at once: the kernel's lazy initialisation would otherwise
# commit to the journal, at a time of its own, while the journal's bytes are compared.
if journal=$(new_loop 16M) && extra+=("$journal") && data=$(new_loop 64M) && extra+=("$data") &&
    mke2fs -q -F -O journal_dev -b 4096 "$journal" >/dev/null 2>&1 &&
    mkfs.ext4 -q -F -b 4096 -E lazy_itable_init=0 -J device="$journal" "$data" >/dev/null 2>&1 &&
    mount "$data" "$work/mnt"; then
    refused_on "$journal" "the external journal of a mounted file system" \
        "corvane-cli: $journal is held by the system (a file system mounted elsewhere, a journal or another program); nothing was written" \
        "$cli" test "$journal" --yes --allow-fixed
    umount "$work/mnt"
else
    echo "refusals: skipped: external journal (mke2fs or mount refused it here)"
fi

# A loop device stacked on the target: it claims nothing and shows as no holder.
if stacked=$(losetup -f --show "$loop"); then
    refused_on "$loop" "a loop device stacked on the target" \
        "corvane-cli: $loop is in use by $(basename "$stacked"), built on it; remove that first (losetup -d, dmsetup remove, mdadm --stop)" \
        "$cli" test "$loop" --yes --allow-fixed
    detach_loop "$stacked"
fi

# A read-only device: no mode may call it faulty or fake, for it tested nothing.
if readonly_dev=$(new_loop 32M -r); then
    extra+=("$readonly_dev")
    for mode in "" --probe --deep; do
        refused_on "$readonly_dev" "a read-only device (${mode:-quick})" \
            "corvane-cli: $readonly_dev is read-only (write-protected); nothing can be tested on it" \
            "$cli" test "$readonly_dev" --yes --allow-fixed $mode
    done
fi

# One device under two names: its node and a link to it.
ln -s "$loop" "$work/link"
refused_on "$loop" "one device named twice" \
    "corvane-cli: $work/link and $loop are the same device, named twice" \
    "$cli" test "$loop" "$work/link" --yes --allow-fixed

# The link moved to another device while the question waits: the device confirmed is gone
# from under the name, and the other device is not written.
if victim=$(new_loop 32M); then
    extra+=("$victim")
    mkfs.ext4 -q -F -L Victim "$victim" >/dev/null
    cases=$((cases + 1))
    before=$(sha256sum <"$victim")
    moved=$(python3 "$root/tests/e2e/answer_after.py" "$work/link" "$victim" \
        "$cli" test "$work/link" --allow-fixed)
    rc=$?
    after=$(sha256sum <"$victim")
    want="corvane-cli: $work/link is no longer the device that was confirmed (it was replaced or its link moved); nothing was written"
    if [ "$rc" = 3 ] && grep -qxF "$want" <<<"$moved" && [ "$before" = "$after" ]; then
        echo "refusals: PASS the link moved while the question waits"
    else
        failures=$((failures + 1))
        echo "refusals: FAIL the link moved while the question waits: exit $rc, other device $([ "$before" = "$after" ] && echo unchanged || echo CHANGED)"
        sed 's/^/refusals:   | /' <<<"$moved"
    fi
fi
for d in "${extra[@]}"; do detach_loop "$d"; done
extra=()

echo "refusals: $cases cases, $failures failed"
[ "$failures" = 0 ]
