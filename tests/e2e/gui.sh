#!/usr/bin/env bash
# End-to-end: corvane-gui, on Qt's offscreen platform and driven by a script, tests fake
# drives that fakeflash serves behind loop devices.
#
#   tests/e2e/gui.sh [--build DIR]
#
# A "16 GB" drive that wraps at 8 GiB must be reported with its real size, and nothing offered;
# an ordinary user's Start Test must say that the rights are missing, and do nothing else;
# a genuine drive's format offer answered Yes must leave one partition with an exFAT file
# system that blkid reports, and so must corvane-cli test --format. The script (CORVANE_GUI_SCRIPT) answers the boxes and names the
# loop device as removable, so the window lists it; the windows run as nobody, since the program
# refuses its script as root. Needs root, /dev/loop-control, /dev/fuse,
# sfdisk, mkfs.exfat and blkid; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/linux"
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "${2:?--build needs a folder}" && pwd) || exit 2; shift ;;
    -h | --help) sed -n '4,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "e2e-gui: unknown argument '$1'" >&2; exit 2 ;;
    esac
    shift
done
gui=${CORVANE_GUI:-$build/src/corvane-gui}
fakeflash=${FAKEFLASH:-$build/tools/fakeflash/fakeflash}

if [ "$(id -u)" != 0 ] || [ ! -e /dev/loop-control ] || [ ! -e /dev/fuse ]; then
    echo "e2e-gui: skipped (needs root, /dev/loop-control and /dev/fuse)"
    exit 0
fi
for tool in sfdisk mkfs.exfat blkid; do
    command -v "$tool" >/dev/null || { echo "e2e-gui: skipped (no $tool)"; exit 0; }
done
for bin in "$gui" "$fakeflash"; do
    [ -x "$bin" ] || { echo "e2e-gui: $bin is not built" >&2; exit 1; }
done

. "$root/tests/e2e/fake_device.sh"
work=$(mktemp -d /tmp/corvane-e2e-gui.XXXXXX)
cleanup() { detach; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "e2e-gui: FAIL $*" >&2; failures=$((failures + 1)); }

# The program refuses its script as root: the windows run as nobody, in a home of their own.
command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 ||
    { echo "e2e-gui: skipped (needs setpriv and the user nobody)"; exit 0; }
home="$work/nobody"
mkdir -p "$home" && chmod 777 "$home" "$work"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
QT_QPA_PLATFORM=offscreen CORVANE_GUI_SCRIPT="$work/none.script" "$gui" >"$work/root.out" \
    2>&1 </dev/null && fail "root: the script was not refused"
grep -q "CORVANE_GUI_SCRIPT is refused as root" "$work/root.out" || fail "root: $(cat "$work/root.out")"

# run_window NAME SCRIPT-LINES...: runs the window on the loop device with the script; the
# boxes it printed are in $work/NAME.out. As nobody, with the rights a test needs and no more:
# to write to the devices (CAP_DAC_OVERRIDE), and with format=1 to have the kernel read the new
# partition table (CAP_SYS_ADMIN).
run_window() {
    local name=$1
    shift
    local caps=+dac_override
    [ "${format:-0}" = 1 ] && caps=+dac_override,+sys_admin
    printf '%s\n' "removable ${cur_loop#/dev/}" "$@" >"$work/$name.script"
    HOME="$home" XDG_CONFIG_HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
        CORVANE_GUI_SCRIPT="$work/$name.script" timeout -k 10 900 "${as_nobody[@]}" \
        --inh-caps="$caps" --ambient-caps="$caps" "$gui" \
        >"$work/$name.out" 2>"$work/$name.err" </dev/null
    local status=$?
    [ "$status" = 0 ] || fail "$name: corvane-gui ended with $status: $(cat "$work/$name.err")"
    sed "s/^/  $name: /" "$work/$name.out"
}
expect_box() {
    grep -qxF "$2" "$work/$1.out" || fail "$1: no box '$2'"
}

# A wrapping fake: the verdict names the real size; a failure offers no format.
attach 512 --size 16GB --real 8GiB --beyond wrap || exit 1
run_window wrap "select ${cur_loop#/dev/}" "answer yes" start wait-idle close
expect_box wrap "box|corvane-gui|Verify Failure at 0.00 B The firstsector has been overwritten. Real size is probably 8.00 GB|OK"
grep -q "Launch the formatter?" "$work/wrap.out" && fail "wrap: a format was offered"
detach

# An ordinary user may list and identify the drive but not write to it: Start Test says so and
# how to get the rights, and asks nothing.
attach 512 --size 2GB || exit 1
printf '%s\n' "removable ${cur_loop#/dev/}" "select ${cur_loop#/dev/}" "sleep 300" show \
    "answer yes" start close >"$work/rights.script"
HOME="$home" XDG_CONFIG_HOME="$home" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
    CORVANE_GUI_SCRIPT="$work/rights.script" \
    timeout -k 10 120 "${as_nobody[@]}" "$gui" \
    >"$work/rights.out" 2>"$work/rights.err" </dev/null ||
    fail "rights: corvane-gui ended with $?: $(cat "$work/rights.err")"
sed "s/^/  rights: /" "$work/rights.out"
grep -q "^box|corvane-gui|The system does not let corvane-gui write to ${cur_loop#/dev/} (Permission denied).*pkexec corvane-gui|OK\$" \
    "$work/rights.out" || fail "rights: no box about the rights"
[ "$(grep -c '^box|' "$work/rights.out")" = 1 ] || fail "rights: more than that one box"
# Listed and identified all the same: its name and size come from sysfs.
grep -qxF "field|1583|${cur_loop#/dev/}" "$work/rights.out" || fail "rights: not identified"
grep -qxF "field|1586|2.00 GB" "$work/rights.out" || fail "rights: no size"
detach

# A genuine drive, its format offer answered Yes: one partition, exFAT on it.
loop_partscan=1 attach 512 --size 2GB || exit 1
dev=$cur_loop
format=1 run_window genuine "select ${dev#/dev/}" "answer yes" "answer yes" start wait-idle close
expect_box genuine "box|Launch the formatter?|Test Complete. No errors found.\n\nSize seems to be genuine.\n\nThis disk will now need reformatting.  Do you want to launch Micrsoft format?|Yes"
expect_box genuine "box|corvane-gui|The drive $dev now holds one partition, ${dev}p1, with an exFAT file system.|OK"
table=$(sfdisk --dump "$dev" 2>/dev/null)
[ "$(grep -c "^$dev" <<<"$table")" = 1 ] || fail "genuine: not one partition on $dev: $table"
grep -q "type=7" <<<"$table" || fail "genuine: the partition is not of type 7: $table"
fs=$(blkid -p -o value -s TYPE "${dev}p1" 2>/dev/null)
[ "$fs" = exfat ] || fail "genuine: blkid reports '${fs}' on ${dev}p1, not exfat"
echo "  genuine: blkid: ${dev}p1 TYPE=$fs"
detach

# The terminal's --format runs the same code.
cli=${CORVANE_CLI:-$build/src/corvane-cli}
if [ -x "$cli" ]; then
    loop_partscan=1 attach 512 --size 2GB || exit 1
    dev=$cur_loop
    out=$(TMPDIR="$work" timeout -k 10 900 "$cli" test "$dev" --yes --allow-fixed --format \
        </dev/null 2>&1)
    echo "$out" | sed 's/^/  cli: /'
    grep -qxF "The drive $dev now holds one partition, ${dev}p1, with an exFAT file system." \
        <<<"$out" || fail "cli: no format report"
    fs=$(blkid -p -o value -s TYPE "${dev}p1" 2>/dev/null)
    [ "$fs" = exfat ] || fail "cli: blkid reports '${fs}' on ${dev}p1, not exfat"
    detach
fi

if [ "$failures" -gt 0 ]; then
    echo "e2e-gui: $failures failure(s)" >&2
    exit 1
fi
echo "e2e-gui: all passed"
