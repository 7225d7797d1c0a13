#!/usr/bin/env bash
# Bad input at the user's door: corvane-cli given bay files, settings, drive names and targets
# that are wrong. Each must end with exit code 3 and one line on stderr that says why, and
# leave every image file as it was; or, where the input is valid after all, work as the README
# says.  bad_input_test.sh CORVANE_CLI
set -uo pipefail
cli=$(realpath "$1")
work=$(mktemp -d)
export TMPDIR=$work XDG_CONFIG_HOME=$work/config
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() {
    echo "FAIL $1"
    [ -n "${2:-}" ] && sed 's/^/  | /' <<<"$2"
    failed=1
}

# Bay files (the stderr line is a pattern: * stands for anything, \[ for a bracket).
# name | file content (printf %b; "-" for no file) | arguments | exit | stderr line
long=$(printf 'A%.0s' $(seq 10000))
bays=(
    "missing|-|test E: --yes|3|corvane-cli: missing.ini: cannot read the bay file"
    "empty||test E: --yes|3|corvane-cli: E: is not a drive this machine has (corvane-cli list shows the removable ones)"
    "binary|\x7fELF\x02\x01\x01\x00\x00|test E: --yes|3|corvane-cli: binary.ini:1: not a text file (byte 0x7F)"
    "size-0|[E:]\nsize = 0\n|test E: --yes|3|corvane-cli: E: Drive report zero sectors.  No media detected in drive, or drive not formatted"
    "size-1-byte|[E:]\nsize = 1\n|list|3|corvane-cli: size-1-byte.ini:2: key 'size': 1 bytes is not a whole number of 512-byte sectors"
    "size-2^64-1|[E:]\nsize = 18446744073709551615\n|list|3|corvane-cli: size-2^64-1.ini:2: key 'size': 18446744073709551615 bytes is not a whole number of 512-byte sectors"
    "size-2^64|[E:]\nsize = 18446744073709551616\n|list|3|corvane-cli: size-2^64.ini:2: key 'size': *"
    "size-part-sector|[E:]\nsize = 1000000\n|list|3|corvane-cli: size-part-sector.ini:2: key 'size': 1000000 bytes is not a whole number of 512-byte sectors"
    "sector-0|[E:]\nsize = 1GiB\nsector = 0\n|list|3|corvane-cli: sector-0.ini:3: key 'sector': '0' is not a power of two from 512 to 65536"
    "sector-1|[E:]\nsize = 1GiB\nsector = 1\n|list|3|corvane-cli: sector-1.ini:3: key 'sector': '1' is not a power of two from 512 to 65536"
    "sector-513|[E:]\nsize = 1GiB\nsector = 513\n|list|3|corvane-cli: sector-513.ini:3: key 'sector': '513' is not a power of two from 512 to 65536"
    "sector-1MiB|[E:]\nsize = 1GiB\nsector = 1MiB\n|list|3|corvane-cli: sector-1MiB.ini:3: key 'sector': '1MiB' is not a power of two from 512 to 65536"
    "name-with-slash|[a/b:]\nsize = 1GiB\n|list|3|corvane-cli: name-with-slash.ini:2: \\[a/b:\\] is not a drive name *"
    "name-10000-chars|[$long]\nsize = 1GiB\n|list|3|corvane-cli: name-10000-chars.ini:1: line longer than * characters"
    "drive-twice|[E:]\nsize = 1GiB\n[F:]\nsize = 1GiB\n[E:]\nvendor = X\n|list|3|corvane-cli: drive-twice.ini:5: drive \\[E:\\] is described twice"
    "drive-twice-adjacent|[E:]\nsize = 1GiB\n[E:]\nvendor = X\n|list|3|corvane-cli: drive-twice-adjacent.ini:3: drive \\[E:\\] is described twice"
    "good|[E:]\nsize = 1GiB\n|test E: --yes --quiet|0|"
)
for c in "${bays[@]}"; do
    IFS='|' read -r name content args want_rc want_err <<<"$c"
    bay="$work/$name.ini"
    [ "$content" = - ] || printf '%b' "$content" >"$bay"
    # shellcheck disable=SC2086
    err=$(cd "$work" && CORVANE_SIM="$name.ini" "$cli" $args 2>&1 >/dev/null)
    rc=$?
    lines=$(grep -c . <<<"$err")
    # shellcheck disable=SC2053
    if [ "$rc" != "$want_rc" ] || { [ -n "$want_err" ] && { [ "$lines" != 1 ] || [[ "$err" != $want_err ]]; }; } ||
        { [ -z "$want_err" ] && [ -n "$err" ]; }; then
        fail "bay $name: exit $rc (want $want_rc)" "$err"
    fi
done

# Drive names and targets on the command line.
truncate -s 64M image.bin
sum_before=$(sha256sum image.bin)
mkdir folder
printf '[E:]\nsize = 1GiB\n' >good.ini
targets=(
    "name-10000-chars|CORVANE_SIM=good.ini|test $long --yes|corvane-cli: ${long:0:64}... (10000 characters) is not a drive this machine has (corvane-cli list shows the removable ones)"
    "name-with-slash|CORVANE_SIM=good.ini|test ../E: --yes|corvane-cli: ../E: is not a drive this machine has (corvane-cli list shows the removable ones)"
    "character-device||test /dev/null --yes --allow-fixed|corvane-cli: /dev/null is not a drive this machine has (corvane-cli list shows the removable ones)"
    "folder||test $work/folder --yes --allow-fixed|corvane-cli: $work/folder is not a drive this machine has (corvane-cli list shows the removable ones)"
    "cache-limit-negative|CORVANE_SIM=good.ini|test E: --probe --cache-limit -5 --yes|--cache-limit: '-5' is not a size of 4 KiB or more (such as 128MiB or 1GiB)"
    "cache-limit-huge|CORVANE_SIM=good.ini|test E: --probe --cache-limit 99999999999999999999999 --yes|--cache-limit: '99999999999999999999999' is not a size of 4 KiB or more (such as 128MiB or 1GiB)"
)
for c in "${targets[@]}"; do
    IFS='|' read -r name env_set args want_err <<<"$c"
    # shellcheck disable=SC2086
    err=$(env $env_set "$cli" $args 2>&1 >/dev/null)
    rc=$?
    first=$(head -n 1 <<<"$err")
    # The argument parser adds its hint to run --help on a second line.
    # shellcheck disable=SC2053
    if [ "$rc" != 3 ] || [[ "$first" != $want_err ]]; then
        fail "target $name: exit $rc (want 3)" "${err:0:400}"
    fi
done

# An image file that another program keeps open for writing is refused; one that another
# program only reads is tested.
exec 7<>image.bin
err=$("$cli" test "$work/image.bin" --yes --allow-fixed 2>&1 >/dev/null)
rc=$?
exec 7>&-
[ "$rc" = 3 ] && [ "$err" = "corvane-cli: $work/image.bin is open for writing in another program; close it there first" ] ||
    fail "image open for writing elsewhere: exit $rc (want 3)" "$err"
[ "$(sha256sum image.bin)" = "$sum_before" ] || fail "image open for writing elsewhere: the image changed"
exec 7<image.bin
"$cli" test "$work/image.bin" --yes --allow-fixed --quiet >/dev/null 2>&1
rc=$?
exec 7<&-
[ "$rc" = 0 ] || fail "image open for reading elsewhere: exit $rc (want 0)"

# Settings as a user may edit them: values that are no 32-bit number are ignored (the default
# applies: the log is written); 0 and negative values switch the log off, as documented.
mkdir -p config/CVN
for c in "-5|no" "0|no" "abc|yes" "4294967296|yes" "99999999999999999999|yes" "1|yes"; do
    IFS='|' read -r value log <<<"$c"
    printf '[CVN]\nAllowLogging = %s\n' "$value" >config/CVN/corvane-cli.ini
    rm -f Corvane.log
    CORVANE_SIM=good.ini "$cli" list >/dev/null 2>&1 || fail "settings AllowLogging=$value: list failed"
    has=no
    [ -f Corvane.log ] && has=yes
    [ "$has" = "$log" ] || fail "settings AllowLogging=$value: log written: $has (want $log)"
done

[ "$failed" = 0 ] && echo "bad input: ${#bays[@]} bay files, ${#targets[@]} targets, 2 image files and 6 settings values handled"
exit "$failed"
