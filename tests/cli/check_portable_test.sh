#!/usr/bin/env bash
# The include check fails on includes against the layers and passes on the tree: a copy of the
# sources gets one bad include at a time.
#   check_portable_test.sh SOURCE-DIR
set -uo pipefail
source_dir=${1:?the source folder of the project}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cp -r "$source_dir/src" "$work/tree/src"
}

fresh
if out=$(bash "$source_dir/scripts/check-portable.sh" "$work/tree" 2>&1); then
    echo "PASS the tree itself"
else
    failures=$((failures + 1))
    echo "FAIL the tree itself is refused: $out"
fi

# file|include|what the refusal names
cases=(
    "src/hosts/cli/cli_info.cpp|#include \"os/linux/linux_target.h\"|a backend's header included outside it"
    "src/hosts/qt/qt_main_window.cpp|#include \"os/win32/win32_volume.h\"|a backend's header included outside it"
    "src/os/linux/linux_volume.cpp|#include \"os/win32/win32_volume.h\"|a backend's header included outside it"
    "src/drives/drive_list.cpp|#include \"hosts/host_platform.h\"|an include that runs up the layers"
    "src/sizetest/run_control.cpp|#include \"app/corvane_app.h\"|an include that runs up the layers"
    "src/probe/probe_engine.cpp|#include <unistd.h>|OS or toolkit headers in portable folders"
    "src/ui/meltrick.cpp|  #  include <QWidget>|OS or toolkit headers in portable folders"
    "src/probe/probe_engine.cpp|#include <windows.h>|OS or toolkit headers in portable folders"
    "src/os/sim/sim_drive.cpp|#include \"probe/probe_keyed.h\"|a backend reaches up the layers"
    "src/os/win32/win32_volume.cpp|#include \"drives/device.h\"|a backend reaches up the layers"
    "src/base/last_error.h|#include \"os/volume.h\"|the base includes a header of the project's"
    "src/fake/counterfeit.cpp|#include \"os/drives.h\"|the counterfeit model reaches up the layers"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file line want <<<"$c"
    fresh
    printf '%s\n' "$line" >>"$work/tree/$file"
    out=$(bash "$source_dir/scripts/check-portable.sh" "$work/tree" 2>&1)
    rc=$?
    if [ "$rc" != 0 ] && grep -qF "check-portable: $want:" <<<"$out" && grep -qF "$file:" <<<"$out"; then
        echo "PASS $file: $line"
    else
        failures=$((failures + 1))
        echo "FAIL $file: $line: exit $rc, output:"
        sed 's/^/  | /' <<<"$out"
    fi
done
echo "$failures failed"
[ "$failures" = 0 ]
