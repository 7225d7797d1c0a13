# The fake drives of the end-to-end scripts: fakeflash behind a direct-I/O loop device.
# Sourced; needs $fakeflash. attach SECTOR ARGS... sets cur_loop; detach undoes everything.
# shellcheck shell=bash

# The drive in use: cleaned up on every path, in the reverse order of setting up.
. "$(dirname "${BASH_SOURCE[0]}")/teardown.sh"
cur_fd="" cur_loop="" cur_mnt="" cur_pid=""

detach() {
    if [ -n "$cur_fd" ]; then
        exec {cur_fd}<&-
        cur_fd=""
    fi
    if [ -n "$cur_loop" ]; then
        detach_loop "$cur_loop"
        cur_loop=""
    fi
    [ -n "$cur_mnt" ] && unmount_fuse "$cur_mnt"
    if [ -n "$cur_pid" ]; then
        stop_daemon "$cur_pid"
        cur_pid=""
    fi
    if [ -n "$cur_mnt" ]; then
        rmdir "$cur_mnt" 2>/dev/null
        cur_mnt=""
    fi
}
# attach SECTOR ARGS...: serves a fake drive and sets cur_loop to its loop device. With
# loop_partscan=1 the kernel reads the device's partition table (for a test that writes one).
attach() {
    local sector=$1
    shift
    cur_mnt=$(mktemp -d /tmp/corvane-e2e.XXXXXX) || return 1
    # shellcheck disable=SC2068 # the drive arguments are words
    "$fakeflash" "$cur_mnt" --foreground "$@" &
    cur_pid=$!
    for _ in $(seq 100); do
        [ -e "$cur_mnt/disk" ] && break
        kill -0 "$cur_pid" 2>/dev/null || { echo "e2e: fakeflash $* did not start" >&2; return 1; }
        sleep 0.1
    done
    [ -e "$cur_mnt/disk" ] || { echo "e2e: fakeflash $* did not mount" >&2; return 1; }
    cur_loop=$(losetup --direct-io=on --sector-size "$sector" ${loop_partscan:+--partscan} \
        -f --show "$cur_mnt/disk") || {
        cur_loop=""
        echo "e2e: cannot attach $cur_mnt/disk to a loop device" >&2
        return 1
    }
    # Only the device just attached to this disk, with direct I/O, is ever tested.
    if [ "$(losetup -n -O BACK-FILE "$cur_loop" | sed 's/ *$//')" != "$cur_mnt/disk" ] ||
        [ "$(losetup -n -O DIO "$cur_loop" | tr -d ' ')" != 1 ] ||
        [ "$(blockdev --getss "$cur_loop")" != "$sector" ]; then
        echo "e2e: $cur_loop is not the $sector-byte direct-I/O device of $cur_mnt/disk" >&2
        return 1
    fi
    exec {cur_fd}<>"$cur_loop"
}
