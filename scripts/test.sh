#!/usr/bin/env bash
# Builds everything and runs every test. Nothing it runs may set the real
# clock: as root, the whole suite runs without CAP_SYS_TIME.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh host

jobs=$(nproc)
drop_clock_right=()
if [ "$(id -u)" -eq 0 ]; then
    drop_clock_right=(setpriv --bounding-set=-sys_time --)
fi

run_suite() {
    local preset=$1
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: tests"
    "${drop_clock_right[@]}" ctest --preset "$preset" -j "$jobs"
}

run_suite default
