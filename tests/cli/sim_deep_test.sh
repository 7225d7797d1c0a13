#!/usr/bin/env bash
# corvane-cli test --deep on simulated drives, as a user runs it: verdicts and ranges, the JSON
# report against its schema, worn drives faulty with their read and write errors in place, the first loss with --stop-at-first, a run stopped by Ctrl-C with
# its state kept for its user alone, and --resume refusing a drive without a stopped run, a
# drive whose size changed and a drive that does not hold the run's blocks.
#   sim_deep_test.sh CORVANE_CLI BAY_FILE SCHEMA
set -uo pipefail
cli=$1
bay=$2
schema=$3
here=$(cd "$(dirname "$0")" && pwd)
export TMPDIR=$(mktemp -d)
export XDG_CONFIG_HOME=$TMPDIR/config XDG_STATE_HOME=$TMPDIR/state
trap 'rm -rf "$TMPDIR"' EXIT
failed=0
python=/usr/bin/python3
[ -x "$python" ] || python=python3

fail() {
    echo "FAIL $1"
    [ -n "${2:-}" ] && sed 's/^/  | /' <<<"$2"
    failed=1
}

# drive | extra arguments | exit code | a line the output must hold
cases=(
    "E:|--yes|0|Verdict: genuine"
    "E:|--yes|0|Largest good prefix: 67108864 bytes (64.00 MiB)"
    "F:|--yes|1|Bad range: bytes 16777216 to 33554431 (16.00 MB): lost"
    "F:|--yes|1|Bad range: bytes 0 to 16777215 (16.00 MB): alias"
    "G:|--yes --stop-at-first|1|Ended at the first loss (--stop-at-first): the rest of the drive was not read"
    "G:|--yes --stop-at-first|1|First loss seen after writing: * bytes (* MiB), block * (lost), by a sample read while writing"
    "E:|--yes --resume|3|Not tested: no stopped deep run of E: to resume (*)"
    "E:|--yes --full|3|*--full excludes --deep*"
)
for c in "${cases[@]}"; do
    IFS='|' read -r drive args code line <<<"$c"
    # shellcheck disable=SC2086
    out=$(CORVANE_SIM=$bay "$cli" test $drive --deep $args </dev/null 2>&1)
    got=$?
    found=0
    while IFS= read -r l; do
        # shellcheck disable=SC2053
        [[ "$l" == $line ]] && found=1
    done <<<"$out"
    if [ "$got" != "$code" ] || [ "$found" != 1 ]; then
        fail "test $drive --deep $args: exit $got (want $code), output:" "$out"
    else
        echo "ok   test $drive --deep $args: exit $got"
    fi
done

# The JSON report of two drives: valid, with the deep test's own figures.
CORVANE_SIM=$bay "$cli" test E: F: --deep --yes --json </dev/null >"$TMPDIR/deep.json" 2>/dev/null
got=$?
if ! check=$("$python" "$here/validate_report.py" "$schema" "$TMPDIR/deep.json" "$got" 2>&1); then
    fail "two drives --deep --json: the report is not valid ($got)" "$check"
elif ! found=$("$python" -c 'import json,sys; print(" ".join("%s:%s:%d:%d" % (d["test"]["verdict"], d["test"]["deep"]["verdict"], d["test"]["deep"]["lost_bytes"], len(d["test"]["deep"]["ranges"])) for d in json.load(open(sys.argv[1]))["drives"]))' "$TMPDIR/deep.json") ||
    [ "$found" != "genuine:genuine:0:0 fake:loses-data:117440512:7" ]; then
    fail "two drives --deep --json: found '$found'"
else
    echo "ok   two drives --deep --json: valid, $found"
fi

# Worn drives: 101 sectors that refuse writes in the middle of 512 MiB, 24 that refuse reads in
# the middle of 64 MiB. Each is faulty, not fake, with its errors where they are.
cat >"$TMPDIR/worn.ini" <<'EOF'
[W:]
vendor = Generic
product = Worn Disk
size = 512MiB
write_errors = 524288-524388

[R:]
vendor = Generic
product = Worn Disk
size = 64MiB
read_errors = 65536-65559
EOF
# drive | the bad range | verdict:deep verdict:lost bytes:damaged bytes:ranges in the JSON report
worn=(
    "W:|Bad range: bytes 268435456 to 268488703 (52.00 KB): write error|faulty:io-errors:0:53248:write-error:13"
    "R:|Bad range: bytes 33554432 to 33566719 (12.00 KB): read error|faulty:io-errors:0:12288:io-error:3"
)
for c in "${worn[@]}"; do
    IFS='|' read -r drive line want <<<"$c"
    out=$(CORVANE_SIM=$TMPDIR/worn.ini "$cli" test "$drive" --deep --yes </dev/null 2>&1)
    got=$?
    CORVANE_SIM=$TMPDIR/worn.ini "$cli" test "$drive" --deep --yes --json </dev/null >"$TMPDIR/worn.json" 2>/dev/null
    jgot=$?
    found=$("$python" -c 'import json,sys
t = json.load(open(sys.argv[1]))["drives"][0]["test"]
d = t["deep"]
print("%s:%s:%d:%d:%s" % (t["verdict"], d["verdict"], d["lost_bytes"], d["damaged_bytes"],
      ",".join("%s:%d" % (g["class"], g["blocks"]) for g in d["ranges"])))' "$TMPDIR/worn.json" 2>&1)
    if [ "$got" != 1 ] || ! grep -qxF "Verdict: I/O errors" <<<"$out" || ! grep -qxF -- "$line" <<<"$out"; then
        fail "test $drive --deep on a worn drive: exit $got (want 1), output:" "$out"
    elif ! check=$("$python" "$here/validate_report.py" "$schema" "$TMPDIR/worn.json" "$jgot" 2>&1); then
        fail "test $drive --deep --json on a worn drive: the report is not valid ($jgot)" "$check"
    elif [ "$found" != "$want" ]; then
        fail "test $drive --deep --json on a worn drive: found '$found', want '$want'"
    else
        echo "ok   test $drive --deep on a worn drive: exit $got, $found"
    fi
done

# Ctrl-C halfway through the write pass: exit 2, the state kept for the user alone.
CORVANE_SIM=$bay "$cli" test F: --deep --yes </dev/null >"$TMPDIR/stop.out" 2>&1 &
pid=$!
# Ctrl-C at the confirmation would cancel the run: it is sent once the writing has begun.
for _ in $(seq 200); do
    grep -qxF "Are you sure you want to continue? [Yes]" "$TMPDIR/stop.out" && break
    sleep 0.05
done
sleep 0.7
kill -INT "$pid"
wait "$pid"
got=$?
out=$(cat "$TMPDIR/stop.out")
state="$TMPDIR/state/corvane/deep-F.state"
mode=$(stat -c %a "$state" 2>/dev/null)
if [ "$got" != 2 ] || ! grep -qxF "To go on with this run: corvane-cli test F: --deep --resume" <<<"$out" ||
    [ "$mode" != 600 ]; then
    fail "Ctrl-C during --deep: exit $got (want 2), state file mode '$mode' (want 600)" "$out"
else
    echo "ok   Ctrl-C during --deep: exit $got, $(grep -E '^Stopped in' <<<"$out")"
fi

# Another drive of the same make and size is not the drive of the run.
cp "$state" "$TMPDIR/state/corvane/deep-H.state"
sed -i 's/^drive=F:/drive=H:/' "$TMPDIR/state/corvane/deep-H.state"
out=$(CORVANE_SIM=$bay "$cli" test H: --deep --resume --yes </dev/null 2>&1)
got=$?
if [ "$got" != 3 ] || ! grep -qF "it is not the drive that run wrote to" <<<"$out"; then
    fail "--resume on another drive of the same make: exit $got (want 3)" "$out"
else
    echo "ok   --resume on another drive of the same make: refused, exit $got"
fi
# A drive whose size changed is refused before anything is read.
sed 's/^size = 128MiB$/size = 256MiB/' "$bay" >"$TMPDIR/bigger.ini"
out=$(CORVANE_SIM=$TMPDIR/bigger.ini "$cli" test F: --deep --resume --yes </dev/null 2>&1)
got=$?
if [ "$got" != 3 ] || ! grep -qF "not resumed" <<<"$out"; then
    fail "--resume on a drive whose size changed: exit $got (want 3)" "$out"
else
    echo "ok   --resume on a drive whose size changed: refused, exit $got"
fi

# The simulated bay keeps no data between two runs of the program: the first run's blocks are
# gone, so the resumed run must be refused there too. Resuming within one process is checked by
# the engine's own tests; here the state file and its checks are.
out=$(CORVANE_SIM=$bay "$cli" test F: --deep --resume --yes </dev/null 2>&1)
got=$?
if [ "$got" != 3 ] || ! grep -qF "holds no block of the stopped run" <<<"$out"; then
    fail "--resume on a drive that lost the run's blocks: exit $got (want 3)" "$out"
else
    echo "ok   --resume on a drive that no longer holds the run: refused, exit $got"
fi
exit $failed
