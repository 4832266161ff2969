#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: on this PC, under AddressSanitizer
# and UndefinedBehaviorSanitizer, the device's 32-bit ARM build under qemu (as
# it is, and with a 64-bit time_t), the ARMv5TE and MIPS32 builds under qemu
# on those cores, the clock tests under ThreadSanitizer, and each fuzz target
# for a short while; then the product alone in C++14, and the host suite
# with clang 13 and 14. DBA_JOBS=N caps the parallel jobs. Nothing it runs may set
# the real clock: as root, every suite runs without CAP_SYS_TIME.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh host armhf armel mipsel system

# DBA_JOBS caps the parallel jobs (default: every core).
. scripts/jobs.sh test
# Everything a test needs is installed above: a test that would skip for a
# missing prerequisite (the emulated board's kernel, the host's sc_dump) fails.
export DBA_REQUIRE_PREREQUISITES=1

run_suite() {
    local preset=$1 start=$SECONDS
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: tests"
    # Each skip is named with its reason: a test that cannot run on this
    # platform says so, and anything else that skips stands out.
    scripts/without-clock-right ctest --preset "$preset" -j "$jobs" --output-junit Testing/junit.xml
    scripts/skipped-tests.py "$preset" "build/$preset/Testing/junit.xml"
    echo "== $preset: done in $((SECONDS - start)) s"
}

run_suite default
# The front page's other command, on the tree just built: the program once on
# the simulated board with the example profile, as a reader first runs it.
echo "== the example run"
scripts/run-example.sh >/dev/null
run_suite asan
run_suite armhf
run_suite armhf-time64
run_suite armel
run_suite mipsel
run_suite tsan
scripts/fuzz-smoke.sh
# The product alone in C++14, as vendor SDKs build it, with GCC and with clang
# (installed for the fuzz targets); its binary checks run on what comes out.
run_suite cxx14-gcc
run_suite cxx14-clang
# The whole host suite with clang 13 and clang 14, the two Debian 12 ships, in
# the product's standard C++14 and MinSizeRel, as a user may build it (GCC 12,
# Debian 12's only GCC, builds the suites above).
run_suite clang13
run_suite clang14
