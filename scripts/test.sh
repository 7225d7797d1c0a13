#!/usr/bin/env bash
# Sets up a fresh machine, builds every preset and runs every test suite:
# the Linux suite natively and under AddressSanitizer+UBSan and ThreadSanitizer, and the
# 32- and 64-bit Windows suites under Wine, then every fuzz target for a few seconds and the
# end-to-end harness (the terminal's and the window's), and the Debian package installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-portable.sh

jobs=$(nproc)
for preset in linux asan tsan win32 win64; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

for preset in linux asan tsan win32 win64; do
    echo "== test $preset"
    ctest --preset "$preset" -j "$jobs"
done
# The counts that the exhaustive suites print: runs of the fault matrix, cases of the tables.
grep -hE '^(fault matrix|bad input|probe table):' build/linux/Testing/Temporary/LastTest.log || true

echo "== fuzz"
bash scripts/fuzz.sh --seconds 10

echo "== e2e"
bash tests/e2e/run.sh --build build/linux
bash tests/e2e/parallel.sh --build build/linux
bash tests/e2e/probe.sh --build build/linux --no-f3
bash tests/e2e/refusals.sh --build build/linux
bash tests/e2e/whole_device.sh --build build/linux
bash tests/e2e/deep.sh --build build/linux
bash tests/e2e/gui.sh --build build/linux

echo "== package"
bash tests/package/deb_install.sh
