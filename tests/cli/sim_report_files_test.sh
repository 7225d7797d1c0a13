#!/usr/bin/env bash
# corvane-cli filing its results on simulated drives: --csv rows and --report-dir reports of a
# fake and a genuine drive tested in one run, the map picture checked against the window's map,
# rows of runs at the same time kept whole, and planted links refused before anything is written.
#   sim_report_files_test.sh CORVANE_CLI SCHEMA
set -uo pipefail
cli=$1
schema=$2
here=$(cd "$(dirname "$0")" && pwd)
TMPDIR=$(mktemp -d)
export TMPDIR
export XDG_CONFIG_HOME=$TMPDIR/config
trap 'rm -rf "$TMPDIR"' EXIT
failed=0
python=/usr/bin/python3
[ -x "$python" ] || python=python3

fail() {
    echo "FAIL $1"
    [ -n "${2:-}" ] && sed 's/^/  | /' <<<"$2"
    failed=1
}

# A genuine stick whose texts are markup and a formula, and a fake that wraps at 1 GiB.
cat >"$TMPDIR/bay.ini" <<'BAY'
[E:]
vendor = =SUM(1)
product = <b>Stick</b>&x
size = 1GB
serial = 4C530001
usb_id = 0781:5567
usb_serial = AA0001

[F:]
vendor = SanDisk
product = Cruzer Blade
size = 2GB
real = 1GiB
beyond = wrap
usb_id = 0781:5567
usb_serial = BB0002
BAY
export CORVANE_SIM=$TMPDIR/bay.ini
reports=$TMPDIR/lab/reports
csv=$TMPDIR/lab/results.csv
mkdir -p "$TMPDIR/lab"

# csv_rows FILE: each row as "serial vendor verdict real first", after checking every row has
# the header's columns.
csv_rows() {
    "$python" - "$1" <<'PY'
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
header = rows[0]
assert header[:3] == ["time", "serial", "vendor"], header
assert all(len(r) == len(header) for r in rows), "a row without the header's columns"
assert header not in rows[1:], "a second header"
for r in rows[1:]:
    d = dict(zip(header, r))
    print(d["serial"], d["vendor"], d["verdict"], d["real_size_bytes"] or "-",
          d["first_failure_bytes"] or "-")
PY
}

out=$("$cli" test F: E: --yes --report-dir "$reports" --csv "$csv" </dev/null 2>&1)
got=$?
bad=""
[ "$got" = 1 ] || bad+=$'\n'"exit $got (want 1)"
rows=$(csv_rows "$csv" 2>&1)
want=$'BB0002 SanDisk fake 1073741824 0\nAA0001 \'=SUM(1) genuine 1000000000 -'
[ "$rows" = "$want" ] || bad+=$'\n'"rows:"$'\n'"$rows"
for serial in AA0001 BB0002; do
    n=$(find "$reports" -name "corvane-$serial-*" | wc -l)
    [ "$n" = 3 ] || bad+=$'\n'"$serial: $n files (want json, html and png)"
    json=$(find "$reports" -name "corvane-$serial-*.json")
    code=$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["exit_code"])' "$json" 2>&1)
    check=$("$python" "$here/validate_report.py" "$schema" "$json" "$code" 2>&1) ||
        bad+=$'\n'"$serial: the JSON report is not valid: $check"
    html=$(find "$reports" -name "corvane-$serial-*.html")
    picture=$("$python" "$here/check_report_picture.py" "$html" "${html%.html}.png" 2>&1) ||
        bad+=$'\n'"$serial: $picture"
    # The genuine stick's verify pass covered the whole map; the fake's stopped at its first block.
    case $serial in
    AA0001) [[ $picture == "verified "* ]] && [ "${picture#verified }" -ge 8500 ] ;;
    BB0002) [[ $picture == "verified "* ]] && [ "${picture#verified }" -lt 1000 ] ;;
    esac || bad+=$'\n'"$serial: map of $picture plots"
done
html=$(find "$reports" -name "corvane-AA0001-*.html")
grep -q "<b>Stick" "$html" && bad+=$'\n'"the product's markup reached the page"
grep -qF "&lt;b&gt;Stick&lt;/b&gt;&amp;x" "$html" || bad+=$'\n'"the product is not on the page"
grep -qF "Genuine: " "$html" || bad+=$'\n'"no verdict in words"
grep -qF "Test Complete. No errors found." "$html" || bad+=$'\n'"no messages on the page"
grep -qF "corvane-cli " "$html" || bad+=$'\n'"no version on the page"
if [ -n "$bad" ]; then fail "a fake and a genuine drive filed: $bad" "$out"; else echo "ok   a fake and a genuine drive: a row and a report each, the map the window's"; fi

# The same drives again: two more rows under the one header, and new files beside the old ones.
"$cli" test E: F: --yes --quiet --report-dir "$reports" --csv "$csv" </dev/null >/dev/null 2>&1
rows=$(csv_rows "$csv" 2>&1)
files=$(find "$reports" -type f | wc -l)
if [ "$(wc -l <<<"$rows")" != 4 ] || [ "$files" != 12 ]; then
    fail "a second run: $files files (want 12), rows:" "$rows"
else
    echo "ok   a second run adds its rows and files, replacing nothing"
fi

# Runs at the same time on one table: every row whole, one header.
rm -f "$csv"
for _ in 1 2 3 4; do
    "$cli" test E: F: --yes --quiet --csv "$csv" </dev/null >/dev/null 2>&1 &
done
wait
rows=$(csv_rows "$csv" 2>&1)
if [ "$(grep -c " genuine " <<<"$rows")" != 4 ] || [ "$(grep -c " fake " <<<"$rows")" != 4 ]; then
    fail "four runs at once on one table" "$rows"
else
    echo "ok   four runs at once: eight whole rows under one header"
fi

# Modes without a map: the probe's page says so; the deep test's pace is plotted.
cat >"$TMPDIR/small.ini" <<'BAY'
[E:]
vendor = SanDisk
product = Cruzer Blade
size = 64MiB
usb_serial = CC0003
BAY
CORVANE_SIM=$TMPDIR/small.ini "$cli" test E: --probe --yes --quiet --report-dir "$TMPDIR/probe" </dev/null >/dev/null 2>&1
CORVANE_SIM=$TMPDIR/small.ini "$cli" test E: --deep --yes --quiet --report-dir "$TMPDIR/deep" </dev/null >/dev/null 2>&1
bad=""
grep -qF "The probe mode draws no map." "$TMPDIR"/probe/*.html || bad+=$'\n'"probe: no word on the map"
ls "$TMPDIR"/deep/corvane-CC0003-*-speed.png >/dev/null 2>&1 || bad+=$'\n'"deep: no speed plot"
grep -qF '<img alt="the speed plot"' "$TMPDIR"/deep/*.html || bad+=$'\n'"deep: no plot on the page"
if [ -n "$bad" ]; then fail "probe and deep reports: $bad"; else echo "ok   probe and deep reports"; fi

# Planted links and other files in the way: refused before the confirmation, nothing written
# through them.
mkdir -p "$TMPDIR/elsewhere"
ln -s "$TMPDIR/elsewhere/victim.csv" "$TMPDIR/link.csv"
ln -s "$TMPDIR/elsewhere" "$TMPDIR/linkdir"
mkfifo "$TMPDIR/pipe.csv"
echo "keep" >"$TMPDIR/elsewhere/original.csv"
ln "$TMPDIR/elsewhere/original.csv" "$TMPDIR/hard.csv"
# arguments | a line the output must hold
refusals=(
    "--csv $TMPDIR/link.csv|corvane-cli: --csv: $TMPDIR/link.csv is a link; give the file itself"
    "--report-dir $TMPDIR/linkdir|corvane-cli: --report-dir: $TMPDIR/linkdir is a link; give the folder itself"
    "--report-dir $TMPDIR/linkdir/|corvane-cli: --report-dir: $TMPDIR/linkdir is a link; give the folder itself"
    "--csv $TMPDIR/pipe.csv|corvane-cli: --csv: $TMPDIR/pipe.csv is not a regular file"
    "--csv $TMPDIR/hard.csv|corvane-cli: --csv: $TMPDIR/hard.csv has other names (a hard link); give the file itself"
    "--report-dir $TMPDIR/elsewhere/original.csv|corvane-cli: --report-dir: $TMPDIR/elsewhere/original.csv is not a folder"
    "--csv $TMPDIR/nofolder/x.csv|corvane-cli: --csv: there is no folder $TMPDIR/nofolder for $TMPDIR/nofolder/x.csv"
)
for c in "${refusals[@]}"; do
    IFS='|' read -r args line <<<"$c"
    # shellcheck disable=SC2086
    out=$("$cli" test E: --yes $args </dev/null 2>&1)
    got=$?
    if [ "$got" != 3 ] || ! grep -qxF -- "$line" <<<"$out" || grep -q "Are you sure" <<<"$out"; then
        fail "test E: $args: exit $got (want 3, refused before the question)" "$out"
    else
        echo "ok   refused: $args"
    fi
done
if [ -e "$TMPDIR/elsewhere/victim.csv" ] || [ "$(ls "$TMPDIR/elsewhere")" != original.csv ] ||
    [ "$(cat "$TMPDIR/elsewhere/original.csv")" != keep ]; then
    fail "something was written through a link" "$(ls -la "$TMPDIR/elsewhere")"
fi

# A report file planted where the next report goes is never replaced: the report takes the
# next name.
mkdir -p "$TMPDIR/planted"
stamp=$(date -u +%Y%m%dT%H%M%SZ)
for s in 0 1 2 3; do
    t=$(date -u -d "@$(($(date -u +%s) + s))" +%Y%m%dT%H%M%SZ)
    ln -s "$TMPDIR/elsewhere/victim.json" "$TMPDIR/planted/corvane-CC0003-$t.json"
done
CORVANE_SIM=$TMPDIR/small.ini "$cli" test E: --yes --quiet --report-dir "$TMPDIR/planted" </dev/null >/dev/null 2>&1
if [ -e "$TMPDIR/elsewhere/victim.json" ] || ! ls "$TMPDIR"/planted/corvane-CC0003-*-2.html >/dev/null 2>&1; then
    fail "a planted link in the report folder (from $stamp)" "$(ls -la "$TMPDIR/planted")"
else
    echo "ok   a planted link where the report goes: kept, the report beside it"
fi

exit $failed
