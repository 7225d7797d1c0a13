#!/usr/bin/env bash
# Pictures of corvane-gui on the example bay under a virtual X display (Xvfb): the window during
# a Full Test of the genuine drive, and the window after a Quick Test of the fake that wraps.
#
#   tests/qt/screenshots.sh GUI OUT-FOLDER
#
# Writes OUT-FOLDER/linux-window.png and OUT-FOLDER/linux-failure.png. Needs xvfb-run (exit
# 77 without it).
set -euo pipefail
gui=${1:?the corvane-gui program}
out=${2:?the folder for the pictures}
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v xvfb-run >/dev/null || { echo "screenshots: skipped (no xvfb-run)"; exit 77; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/corvane-shots.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The script is refused as root (CI's user): then the program runs as nobody, in a folder of its
# own, and the pictures are copied out.
as_user=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "screenshots: skipped (root, and no setpriv)"; exit 77; }
    chown 65534:65534 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
cat >"$work/script" <<SCRIPT
sleep 600
select E:
full
answer yes
start
sleep 700
shot $work/linux-window.png
stop
wait-idle
select F:
quick
answer yes
start
wait-idle
sleep 300
shot $work/linux-failure.png
close
SCRIPT
CORVANE_SIM="$root/examples/bay.ini" CORVANE_GUI_SCRIPT="$work/script" TMPDIR="$work" \
    HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb timeout 300 \
    "${as_user[@]}" xvfb-run -a -s "-screen 0 1024x768x24" "$gui" >"$work/out"
grep -q "Real size is probably 8.00 GB" "$work/out" || {
    echo "screenshots: the wrap was not reported" >&2
    cat "$work/out" >&2
    exit 1
}
for picture in linux-window linux-failure; do
    cp "$work/$picture.png" "$out/$picture.png"
    size=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$out/$picture.png")
    [ "$size" = "830 600" ] || { echo "screenshots: $picture.png is $size, not 830 600" >&2; exit 1; }
done
echo "screenshots: $out/linux-window.png $out/linux-failure.png"
