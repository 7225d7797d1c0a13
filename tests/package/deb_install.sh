#!/usr/bin/env bash
# The Debian package, built and installed as a user installs it: configures a build of the
# programs alone for /usr, builds them, makes the package with cpack, sets the build tree
# aside, installs the package with apt (which pulls its dependencies), checks the installed
# files and runs corvane-cli version and corvane-gui --help from their installed paths, then
# removes the package again and puts the tree back.
#
#   tests/package/deb_install.sh [--keep] [--build DIR]
#
# --keep leaves the package installed. --build packs the programs of an existing build tree
# (the Linux preset's, which the test command has built already) instead of configuring one
# for the package: the tree is configured for /usr for the packing (only the polkit policy,
# which names the installed program, depends on it; nothing is compiled again) and set back to
# its own prefix afterwards.
#
# Needs root and apt; skips (exit 0) without them.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
keep=0
tree="$root/build/package"
own_tree=1
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep=1 ;;
    --build) tree=$(cd "${2:?--build needs a build tree}" && pwd); own_tree=0; shift ;;
    *) echo "package: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "package: skipped (needs root and apt)"
    exit 0
fi
if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q "install ok installed"; then
    echo "package: corvane is already installed here; remove it first" >&2
    exit 1
fi

aside="$tree.aside"
prefix=""
if [ "$own_tree" = 0 ]; then
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$tree/CMakeCache.txt")
    [ -n "$prefix" ] || { echo "package: $tree is not a configured build tree" >&2; exit 1; }
fi
work=$(mktemp -d /tmp/corvane-package.XXXXXX)
failures=0
fail() { echo "package: FAIL $*" >&2; failures=$((failures + 1)); }
cleanup() {
    [ -d "$aside" ] && mv "$aside" "$tree"
    if [ -n "$prefix" ]; then
        cmake -S "$root" -B "$tree" -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    fi
    if [ "$keep" = 0 ] && dpkg-query -W corvane >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq corvane >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

set -e
if [ "$own_tree" = 1 ]; then
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_INSTALL_PREFIX=/usr -DCORVANE_TESTS=OFF >/dev/null
else
    cmake -S "$root" -B "$tree" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
cmake --build "$tree" --target corvane-cli corvane-gui corvane-cli-man -j "${CORVANE_JOBS:-2}"
(cd "$work" && cpack -G DEB --config "$tree/CPackConfig.cmake" -B "$work/pack" >/dev/null)
deb=$(ls "$work"/pack/corvane_*.deb)
cp "$deb" "$work/"
deb="$work/$(basename "$deb")"
set +e
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends | sed 's/^/  /'
dpkg-deb --contents "$deb" | awk '{print "  " $6}'

# Nothing of the build tree may be needed once the package is installed.
rm -rf "$aside"
mv "$tree" "$aside"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt could not install the package"; exit 1; }

for f in /usr/bin/corvane-cli /usr/bin/corvane-gui /usr/share/applications/corvane-gui.desktop \
    /usr/share/icons/hicolor/48x48/apps/corvane.png \
    /usr/share/polkit-1/actions/org.corvane.corvane-gui.policy \
    /usr/share/man/man1/corvane-cli.1; do
    [ -e "$f" ] || fail "$f is not installed"
done
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/bin/corvane-gui</annotate>' \
    /usr/share/polkit-1/actions/org.corvane.corvane-gui.policy ||
    fail "the policy does not name /usr/bin/corvane-gui"
# The administrator's password every time: no authorization kept for later runs.
grep -q 'auth_admin_keep\|<allow_[a-z]*>yes<' /usr/share/polkit-1/actions/org.corvane.corvane-gui.policy &&
    fail "the policy keeps or grants the authorization without asking"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/corvane-gui.desktop || fail "bad .desktop file"
fi
version=$(cd / && /usr/bin/corvane-cli version 2>&1)
echo "  \$ corvane-cli version"
echo "$version" | sed 's/^/  /'
grep -q "1\.0\.0\.0" <<<"$version" || fail "corvane-cli version said: $version"
help=$(cd / && /usr/bin/corvane-gui --help 2>&1)
echo "  \$ corvane-gui --help"
echo "$help" | sed 's/^/  /'
grep -q "^Usage: corvane-gui" <<<"$help" || fail "corvane-gui --help said: $help"

if [ "$failures" -gt 0 ]; then
    echo "package: $failures failure(s)" >&2
    exit 1
fi
echo "package: installed and ran"
