#!/usr/bin/env bash
# Fails when an include runs against the layers: a portable folder that includes an OS or
# toolkit header, code outside the backends that includes a backend's header (what a host needs
# of the OS is a platform service), or code below the hosts that includes a host or the
# application. Portable code reaches the operating system only through src/os/*.h.
#   scripts/check-portable.sh [TREE]   (the project's own tree by default)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
failed=0
fail() {
    echo "check-portable: $1:" >&2
    echo "$2" >&2
    failed=1
}
includes() { # includes PATTERN FOLDER...: the include lines that match
    local pattern=$1
    shift
    grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)[>\"]" "$@" 2>/dev/null || true
}

portable=(src/base src/fake src/os/*.h src/os/sim src/app src/log src/drives src/sizetest src/probe src/deep src/speed src/canvas src/ui)
os_headers='windows\.h|winioctl\.h|winsock2?\.h|ntddscsi\.h|shlobj\.h|commctrl\.h|unistd\.h|fcntl\.h|sys/[^>"]*|linux/[^>"]*|scsi/[^>"]*|dirent\.h|pthread\.h|poll\.h|termios\.h|signal\.h|ini\.h|INIReader\.h|fuse[^>"]*|Q[A-Za-z]+|qt[^>"]*|gtk/[^>"]*|X11/[^>"]*|blkid/[^>"]*'
# The probe's keyed primitives come from the platform's cryptography, one file per platform beside
# each other (OpenSSL's libcrypto, Windows' CNG): the Windows one is the one file of a portable
# folder that includes a system header, and only the Windows build compiles it.
found=$(includes "$os_headers" "${portable[@]}" --exclude=probe_keyed_cng.cpp)
[ -z "$found" ] || fail "OS or toolkit headers in portable folders" "$found"

# A backend's headers are its own: only the backend and its platform's construction (in the
# backend's folder) include them.
found=$(includes 'os/(linux|win32)/[^>"]*' src --exclude-dir=linux --exclude-dir=win32)
found+=$(includes 'os/linux/[^>"]*' src/os/win32)$(includes 'os/win32/[^>"]*' src/os/linux)
[ -z "$found" ] || fail "a backend's header included outside it" "$found"

# The backends lie below every layer but the counterfeit model: they implement the seam and
# include nothing above it.
found=$(includes '(log|drives|sizetest|probe|deep|canvas|ui|app|hosts)/[^>"]*' src/os)
[ -z "$found" ] || fail "a backend reaches up the layers" "$found"

# The base is the floor: the words every layer shares and the small utilities, built on the
# standard library alone.
found=$(includes '[a-z_]+/[^>"]*\.h' src/base)
[ -z "$found" ] || fail "the base includes a header of the project's" "$found"

# The counterfeit model lies below the OS seam: the simulated bay and fakeflash build on it, and
# it includes nothing of the project's but itself.
found=$(includes '(os|log|drives|sizetest|probe|deep|canvas|ui|app|hosts)/[^>"]*' src/fake)
[ -z "$found" ] || fail "the counterfeit model reaches up the layers" "$found"

# The layers below the hosts never reach up to a host or to the application object.
below_app=(src/base src/os src/log src/drives src/sizetest src/probe src/deep src/speed src/canvas src/ui)
found=$(includes '(hosts|app)/[^>"]*' "${below_app[@]}")
found+=$(includes 'hosts/[^>"]*' src/app)
[ -z "$found" ] || fail "an include that runs up the layers" "$found"

[ "$failed" = 0 ] || exit 1
echo "check-portable: every include follows the layers"
