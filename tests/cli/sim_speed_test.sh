#!/usr/bin/env bash
# corvane-cli test --speed on drives timed on the simulated bay's clock, as a user runs it: the
# figures, the classes, the verdict against --label and its exit code, the reader's note, the
# slow-down named, a drive too small refused untouched, a write refused, Ctrl-C, and the JSON
# report against its schema.
#   sim_speed_test.sh CORVANE_CLI BAY_FILE SCHEMA
set -uo pipefail
cli=$1
bay=$2
schema=$3
here=$(cd "$(dirname "$0")" && pwd)
export TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
failed=0
python=/usr/bin/python3
[ -x "$python" ] || python=python3

fail() {
    echo "FAIL $1"
    [ -n "${2:-}" ] && sed 's/^/  | /' <<<"$2"
    failed=1
}

# drive | extra arguments | exit code | a line the output must hold | a line it must not hold
cases=(
    "E:|--yes|0|Sequential write: median 2?.?? MB/s, 5th percentile 2?.?? MB/s, minimum 2?.?? MB/s|"
    "E:|--yes|0|Random 4 KiB: read 19?? IOPS, write 6?? IOPS|"
    "E:|--yes|0|  V10  Video Speed Class              meets|*through*indicative*"
    "E:|--yes|0|  A1   Application Performance Class  meets|"
    "E:|--yes|0|Label: none given (--label C10,U3,...): nothing to hold the drive against.|"
    "E:|--yes --label C10,v10,A1|0|Label C10, V10, A1: the drive lives up to it.|"
    "E:|--yes --label U3|1|Label U3: the drive falls short of it: U3 (sequential write * MB/s short of 30 MB/s).|"
    "E:|--yes --label A2|1|*A2 (random read * IOPS short of 4000; random write * IOPS short of 2000).|"
    "F:|--yes --label C2|0|Measured through USB, not the card's own bus, where the classes are defined: the figures are indicative.|"
    "F:|--yes --label C10|1|Slows down: writes drop from 19.?? MB/s to 2.99 MB/s from byte 59??????? (*), after * written in the test|"
    "F:|--yes --label C10|1|Sequential write: median 19.?? MB/s, 5th percentile 2.99 MB/s, minimum 2.99 MB/s|"
    "T:|--yes|3|Not tested: the drive (134217728 bytes) is smaller than the 64 windows of 4 MiB the speed test measures|"
    "E:|--yes --label Z7|3|--label: 'Z7' is not a class (*)|Everything on*"
    "W:|--yes --label C2|1|Speed: failed, a write of 4096 bytes at byte * failed in *|"
    "E:|--yes --label C10 --deep|3|*--deep excludes --speed*|"
    "E:|--label C10 --yes --full|3|*--full excludes --speed*|"
)
for c in "${cases[@]}"; do
    IFS='|' read -r drive args code line absent <<<"$c"
    # shellcheck disable=SC2086
    out=$(CORVANE_SIM=$bay "$cli" test $drive --speed $args </dev/null 2>&1)
    got=$?
    found=0
    unwanted=0
    while IFS= read -r l; do
        # shellcheck disable=SC2053
        [[ "$l" == $line ]] && found=1
        # shellcheck disable=SC2053
        [[ -n "$absent" && "$l" == $absent ]] && unwanted=1
    done <<<"$out"
    if [ "$got" != "$code" ] || [ "$found" != 1 ] || [ "$unwanted" != 0 ]; then
        fail "test $drive --speed $args: exit $got (want $code), output:" "$out"
    else
        echo "ok   test $drive --speed $args: exit $got"
    fi
done

# Ctrl-C stops the run before its next transfer: exit 2, nothing judged.
CORVANE_SIM=$bay "$cli" test S: --speed --label C10 --yes </dev/null >"$TMPDIR/stopped.txt" 2>&1 &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
got=$?
if [ "$got" != 2 ] || ! grep -q "^No class judged: the test did not end.$" "$TMPDIR/stopped.txt" ||
    ! grep -q "^Speed: stopped before every figure was taken in " "$TMPDIR/stopped.txt"; then
    fail "Ctrl-C during test S: --speed: exit $got (want 2), output:" "$(cat "$TMPDIR/stopped.txt")"
else
    echo "ok   Ctrl-C during test S: --speed: exit $got"
fi

# The JSON report of both drives at once: valid, each with its own verdict against the label.
CORVANE_SIM=$bay "$cli" test E: F: --speed --label C10 --yes --json </dev/null \
    >"$TMPDIR/speed.json" 2>/dev/null
got=$?
if ! check=$("$python" "$here/validate_report.py" "$schema" "$TMPDIR/speed.json" "$got" 2>&1); then
    fail "two drives --speed --json: the report is not valid ($got)" "$check"
elif ! found=$("$python" -c '
import json, sys
doc = json.load(open(sys.argv[1]))
out = []
for d in doc["drives"]:
    t = d["test"]; s = t["speed"]
    slow = s["write"]["slow_down"]
    out.append("%s:%d:%s:%s:%d:%s" % (t["verdict"], t["exit_code"], s["lives_up_to_label"],
        s["indicative"], len(s["write"]["window_mbs"]),
        "none" if slow is None else abs(slow["position_bytes"] - 600000000) <= 4194304))
print(doc["exit_code"], " ".join(out))' "$TMPDIR/speed.json") ||
    [ "$found" != "1 genuine:0:True:False:64:none fake:1:False:True:64:True" ]; then
    fail "two drives --speed --json: found '$found'"
else
    echo "ok   two drives --speed --json: valid, $found"
fi
exit $failed
