#!/usr/bin/env bash
# corvane-cli test --replug on simulated drives: a drive that keeps its writes in RAM passes
# every mode without the check and is caught with it; a genuine one keeps its data; a different
# drive plugged in instead is named and not read; a drive that never comes back ends at the
# timeout; a drive without a serial and several drives are refused before anything is written.
#   sim_replug_test.sh CORVANE_CLI SCHEMA
set -uo pipefail
cli=$1
schema=$2
here=$(cd "$(dirname "$0")" && pwd)
export TMPDIR=$(mktemp -d)
export XDG_CONFIG_HOME=$TMPDIR/config
export XDG_STATE_HOME=$TMPDIR/state
trap 'rm -rf "$TMPDIR"' EXIT
failed=0
python=/usr/bin/python3
[ -x "$python" ] || python=python3

fail() {
    echo "FAIL $1"
    [ -n "${2:-}" ] && sed 's/^/  | /' <<<"$2"
    failed=1
}

# bay KEYS...: a bay of one drive E: with a serial, paced on the bay's clock for the speed
# test, with the keys given, one a word (key=value); 64 MiB unless size= is given.
bay() {
    local file=$TMPDIR/bay.ini
    printf '[E:]\nserial = SN0042\npace = clock\nwrite_rate = 25MB\nread_rate = 90MB\n' >"$file"
    [[ " $* " == *" size="* ]] || echo "size = 64MiB" >>"$file"
    for kv in "$@"; do echo "${kv/=/ = }" >>"$file"; done
    echo "$file"
}

# A fake with 8 MiB of flash whose RAM hides the rest until the power is cut.
volatile=(real=8MiB beyond=drop volatile_cache=lost replug=same)
# mode | exit without --replug | exit with it. The speed test needs 64 windows of 4 MiB.
for row in "|0|1" "--full|0|1" "--probe|0|1" "--deep|0|1" "--speed|0|1"; do
    IFS='|' read -r mode plain caught <<<"$row"
    [ "$mode" = --speed ] && volatile=(size=1GiB real=256MiB beyond=drop volatile_cache=lost replug=same)
    b=$(bay "${volatile[@]}")
    # shellcheck disable=SC2086
    out=$(CORVANE_SIM=$b "$cli" test E: --yes $mode </dev/null 2>&1)
    got=$?
    if [ "$got" != "$plain" ] || grep -q "Re-plug" <<<"$out"; then
        fail "volatile $mode without --replug: exit $got (want $plain)" "$out"
        continue
    fi
    b=$(bay "${volatile[@]}")
    # shellcheck disable=SC2086
    out=$(CORVANE_SIM=$b "$cli" test E: --yes $mode --replug --json </dev/null 2>"$TMPDIR/err" >"$TMPDIR/r.json")
    got=$?
    err=$(cat "$TMPDIR/err")
    if [ "$got" != "$caught" ] ||
        ! grep -qx "Re-plug check: unplug E: now and plug it in again (waiting up to 300 s)." <<<"$err" ||
        ! grep -qE "^Re-plug check: fake: data lost at power-off: [0-9]+ blocks? of [0-9]+ \([0-9]+ bytes .* of [0-9]+ bytes .*, [0-9.]+% of the sample\) no longer read as written\.$" <<<"$err"; then
        fail "volatile $mode --replug: exit $got (want $caught)" "$err"
    elif ! check=$("$python" "$here/validate_report.py" "$schema" "$TMPDIR/r.json" "$got" 2>&1); then
        fail "volatile $mode --replug: the report is not valid" "$check"
    elif ! found=$("$python" -c 'import json,sys; t=json.load(open(sys.argv[1]))["drives"][0]["test"]; r=t["replug"]; print(t["verdict"], r["outcome"], r["blocks_lost"] > 0, r["back_as"])' "$TMPDIR/r.json") ||
        [ "$found" != "fake data-lost True E:" ]; then
        fail "volatile $mode --replug: the report says '$found'"
    else
        echo "ok   volatile drive${mode:+ $mode}: passes alone, caught by --replug"
    fi
done

# A genuine drive keeps its data: the verdict stays a pass.
b=$(bay replug=same)
out=$(CORVANE_SIM=$b "$cli" test E: --yes --probe --replug </dev/null 2>&1)
got=$?
if [ "$got" != 0 ] || ! grep -qE "^Re-plug check: E: kept its data: [0-9]+ blocks .* read back as written after re-plugging\.$" <<<"$out"; then
    fail "genuine --replug: exit $got" "$out"
else
    echo "ok   genuine drive: kept its data"
fi

# Another stick comes instead, a drive that never comes back, one never unplugged: each ends at
# the timeout with its own line and exit 3, and the other stick is named.
# play | a line the output must hold
plays=("other|Re-plug check: E:, unit serial SN0042X, 64.00 MB is a different drive from E: (unit serial SN0042, 64.00 MB); it is not touched."
    "never|Re-plug check: not tested: E: did not come back within 1 s."
    "none|Re-plug check: not tested: E: was not unplugged within 1 s.")
for row in "${plays[@]}"; do
    IFS='|' read -r play line <<<"$row"
    b=$(bay real=8MiB beyond=drop volatile_cache=lost replug="$play")
    out=$(CORVANE_SIM=$b "$cli" test E: --yes --replug --replug-timeout 1 --json </dev/null 2>"$TMPDIR/err" >"$TMPDIR/r.json")
    got=$?
    err=$(cat "$TMPDIR/err")
    if [ "$got" != 3 ] || ! grep -qxF "$line" <<<"$err" || grep -q "data lost\|kept its data" <<<"$err"; then
        fail "replug=$play: exit $got (want 3)" "$err"
    elif ! check=$("$python" "$here/validate_report.py" "$schema" "$TMPDIR/r.json" "$got" 2>&1); then
        fail "replug=$play: the report is not valid" "$check"
    elif ! found=$("$python" -c 'import json,sys; t=json.load(open(sys.argv[1]))["drives"][0]["test"]; r=t["replug"]; print(t["verdict"], r["outcome"], r["blocks_read"], len(r["other_drives"]))' "$TMPDIR/r.json") ||
        [ "$found" != "not-tested not-back 0 $([ "$play" = other ] && echo 1 || echo 0)" ]; then
        fail "replug=$play: the report says '$found'"
    else
        echo "ok   replug=$play: not tested, exit 3"
    fi
done

# Refused before the question: a drive without a serial, several drives at once.
printf '[E:]\nsize = 64MiB\n[F:]\nserial = A1\nsize = 64MiB\n' >"$TMPDIR/two.ini"
refusals=("E:|corvane-cli: E: gives no serial number to know it again by after re-plugging; --replug cannot check it"
    "F: E:|corvane-cli: --replug takes one drive at a time: test F:, E: one by one")
for row in "${refusals[@]}"; do
    IFS='|' read -r drives line <<<"$row"
    # shellcheck disable=SC2086
    out=$(CORVANE_SIM=$TMPDIR/two.ini "$cli" test $drives --yes --replug </dev/null 2>&1)
    got=$?
    if [ "$got" != 3 ] || ! grep -qxF "$line" <<<"$out" || grep -q "destroyed" <<<"$out"; then
        fail "refused $drives: exit $got" "$out"
    else
        echo "ok   refused before anything: $drives"
    fi
done
# The timeout is a number of seconds, and goes with --replug only.
for args in "--replug-timeout 5" "--replug --replug-timeout 0" "--replug --replug-timeout soon"; do
    # shellcheck disable=SC2086
    out=$(CORVANE_SIM=$TMPDIR/two.ini "$cli" test F: --yes $args </dev/null 2>&1)
    got=$?
    if [ "$got" != 3 ] || grep -q "destroyed" <<<"$out"; then
        fail "test F: $args: exit $got (want 3)" "$out"
    else
        echo "ok   test F: $args refused"
    fi
done
exit $failed
