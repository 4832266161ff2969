#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Heap, stack and time of one load of the full example and of each worst
# profile the bounds accept (tests/faults/worst_profiles.py), by
# bench/memory/load_footprint, on this PC and, given a device tree built with
# the benchmarks, under qemu-arm:
#   bench/measure-footprint.sh [--built] [BUILD_DIR [ARM_BUILD_DIR]]
#       default build/default; e.g. build/armhf-bench from
#       cmake --preset armhf -B build/armhf-bench -DDBA_BUILD_BENCHMARKS=ON
#       --built: the trees are built already; nothing is configured or built
# Prints each profile's figures and the worst's against the example's: heap
# (goal: at most 4 times) and stack (goal: at most 16 KiB more). Exits 1 when
# a goal is missed, 2 when load_footprint fails or prints anything but a row
# for each profile in turn.
set -euo pipefail
. "$(dirname "$0")"/common.sh

built=
if [ "${1:-}" = --built ]; then
    built=1
    shift
fi
build=${1:-build/default}
arm_build=${2:-}

if [ -z "$built" ]; then
    bench_build "$build" load_footprint
    [ -z "$arm_build" ] || cmake --build "$arm_build" -j "$(nproc)" --target load_footprint >/dev/null
fi

python3 tests/faults/worst_profiles.py "$tmp"
cp examples/dvr.xml "$tmp/example.xml"
profiles=(example.xml)
for f in "$tmp"/*.xml; do
    [ "$f" = "$tmp/example.xml" ] || profiles+=("$(basename "$f")")
done

status=0
# Runs load_footprint (through the emulator when given), keeping the load's
# log apart, and judges every profile against the example, the first row.
# Every line but the heading must be the row of the next profile given.
measure() {
    local title=$1
    shift
    echo "measure-footprint: $title"
    if ! (cd "$tmp" && "$repo"/scripts/without-clock-right "$@" "${profiles[@]}") >"$tmp/out" 2>"$tmp/log"; then
        echo "measure-footprint: load_footprint failed; the end of its log:" >&2
        tail -n 20 "$tmp/log" >&2
        status=2
        return
    fi
    cat "$tmp/out"
    local judged=0
    awk -v names="${profiles[*]}" '
        BEGIN { n = split(names, name, " ") }
        NR == 1 { if ($1 != "profile") { bad = "no heading: " $0; exit 2 } next }
        {
            row = NR - 1
            if (row > n || NF != 4 || $1 != name[row] || $2 !~ /^[0-9]+$/ || $3 !~ /^[0-9]+$/ ||
                $4 !~ /^[0-9]+$/) { bad = "not the row of " (row > n ? "any profile" : name[row]) ": " $0; exit 2 }
            if (row == 1) { heap = $2; stack = $3 }
            else { if ($2 > h) { h = $2; hn = $1 } if ($3 > s) { s = $3; sn = $1 } }
        }
        END {
            if (bad == "" && NR - 1 != n) bad = "rows for " NR - 1 " of " n " profiles"
            if (bad != "") { printf "measure-footprint: %s\n", bad > "/dev/stderr"; exit 2 }
            printf "  worst heap %d B (%s), %.2f times the example (goal: at most 4)\n", h, hn, h / heap
            printf "  worst stack %d B (%s), %d B over the example (goal: at most 16384)\n", s, sn, s - stack
            exit !(h <= 4 * heap && s - stack <= 16384)
        }' "$tmp/out" || judged=$?
    [ "$judged" -le "$status" ] || status=$judged
}

measure "this PC ($build)" "$(realpath "$build/bench/memory/load_footprint")"
if [ -n "$arm_build" ]; then
    measure "32-bit ARM under qemu-arm ($arm_build; the time is the emulator's)" \
        qemu-arm "$(realpath "$arm_build/bench/memory/load_footprint")"
fi
[ "$status" -ne 1 ] || echo "measure-footprint: a goal is missed" >&2
exit "$status"
