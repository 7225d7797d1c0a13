#!/usr/bin/env bash
# Runs the deep test on a simulated card paced on the bay's clock (20 MB/s writes with a stall
# every 512 MiB and a crawl at 3 MB/s past 1.2 GB, 80 MB/s reads) and plots the speed of both
# passes against the position, from the JSON report's deep.pace, with gnuplot (package
# gnuplot-nox):  bench/deep_pace_plot.sh [CORVANE_CLI] [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/linux/src/corvane-cli}
out=${2:-$root/docs/deep-pace.png}
command -v gnuplot >/dev/null || { echo "deep_pace_plot: gnuplot is missing (apt-get install gnuplot-nox)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/bay.ini" <<'INI'
[V:]
vendor = Generic
product = SD Card V30
size = 2GB
pace = clock
write_rate = 20MB
read_rate = 80MB
write_stall_every = 512MiB
write_stall_ms = 900
slow_from = 1200MB
slow_rate = 3MB
INI
XDG_CONFIG_HOME=$work CORVANE_SIM=$work/bay.ini "$cli" test V: --deep --yes --json >"$work/report.json" 2>"$work/messages.txt" || true
python3 - "$work/report.json" "$work/pace.dat" <<'PY'
import json, sys
pace = json.load(open(sys.argv[1]))["drives"][0]["test"]["deep"]["pace"]
with open(sys.argv[2], "w") as f:
    for i, (w, v) in enumerate(zip(pace["write"]["percent_mbs"], pace["verify"]["percent_mbs"])):
        f.write("%d %s %s\n" % (i, "NaN" if w is None else w, "NaN" if v is None else v))
PY
gnuplot <<GP
set terminal pngcairo size 800,400 font "Liberation Sans,10"
set output "$out"
set title "Deep test of a simulated \"V30\" card: speed of each hundredth of the drive"
set xlabel "position (% of the drive)"
set ylabel "MB/s"
set xrange [0:100]
set yrange [0:*]
set grid
set key top right
plot "$work/pace.dat" using 1:3 with steps lw 2 title "verify pass (reads)", \
     "$work/pace.dat" using 1:2 with steps lw 2 title "write pass", \
     30 with lines dt 2 lc rgb "grey" title "V30 minimum (30 MB/s)"
GP
grep -E "slows down|Longest|Slowest|V30|Deep:" "$work/messages.txt" || true
echo "deep_pace_plot: $out"
