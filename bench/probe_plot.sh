#!/usr/bin/env bash
# Runs the probe benchmark and plots its cost against the drive's size with gnuplot
# (package gnuplot-nox):  bench/probe_plot.sh [BENCH_BUILD_DIR] [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
out=${2:-$root/docs/probe-cost.png}
command -v gnuplot >/dev/null || { echo "probe_plot: gnuplot is missing (apt-get install gnuplot-nox)" >&2; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/bench/corvane_probe_bench" --benchmark_format=csv 2>/dev/null >"$data/all.csv"
# size in GiB, blocks written, blocks read, seconds: one file per drive kind.
for kind in Genuine WrapBehindCache; do
    grep "^\"BM_Probe$kind/" "$data/all.csv" |
        awk -F, '{ printf "%.3f %s %s %s\n", $14 / 1024, $12, $11, $13 }' | sort -g >"$data/$kind.dat"
done
cat "$data/Genuine.dat"
gnuplot <<GP
set terminal pngcairo size 900,640 font "sans,10"
set output "$out"
set title "Probe cost against drive size (simulated drives, default cache limit of 128 MiB)"
set logscale xy
set xlabel "drive size (GiB)"
set ylabel "4 KiB blocks"
set y2label "seconds"
set logscale y2
set y2tics
set key outside below
set grid
plot "$data/Genuine.dat" using 1:2 with linespoints title "genuine: written", \
     "$data/Genuine.dat" using 1:3 with linespoints title "genuine: read", \
     "$data/WrapBehindCache.dat" using 1:2 with linespoints title "wrap at 1/3 behind a 16 MiB cache: written", \
     "$data/WrapBehindCache.dat" using 1:3 with linespoints title "wrap at 1/3 behind a 16 MiB cache: read", \
     "$data/Genuine.dat" using 1:4 axes x1y2 with lines dashtype 2 title "genuine: time (right axis)"
GP
echo "probe_plot: wrote $out"
