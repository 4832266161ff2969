#!/usr/bin/env bash
# Heap, stack and time of one load of the full example and of each worst
# profile the bounds accept (tests/faults/worst_profiles.py), by
# bench/memory/load_footprint, on this PC and, given a device tree built with
# the benchmarks, under qemu-arm:
#   bench/measure-footprint.sh [BUILD_DIR [ARM_BUILD_DIR]]
#       default build/default; e.g. build/armhf-bench from
#       cmake --preset armhf -B build/armhf-bench -DDBA_BUILD_BENCHMARKS=ON
# Prints each profile's figures and the worst's against the example's: heap
# (goal: at most 4 times) and stack (goal: at most 16 KiB more). Exits 1 when
# a goal is missed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

build=${1:-build/default}
arm_build=${2:-}

if [ "$build" = build/default ]; then cmake --preset default >/dev/null; else cmake -S . -B "$build" >/dev/null; fi
cmake --build "$build" -j "$(nproc)" --target load_footprint >/dev/null
if [ -n "$arm_build" ]; then
    cmake --build "$arm_build" -j "$(nproc)" --target load_footprint >/dev/null
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 tests/faults/worst_profiles.py "$tmp"
cp examples/dvr.xml "$tmp/example.xml"
profiles=(example.xml)
for f in "$tmp"/*.xml; do
    [ "$f" = "$tmp/example.xml" ] || profiles+=("$(basename "$f")")
done

status=0
# Runs load_footprint (through the emulator when given) and judges every
# profile against the example, the first line.
measure() {
    local title=$1
    shift
    echo "measure-footprint: $title"
    # The loader's own messages (a p2pagents entry without its ')') go to
    # standard output too: only the table's lines count.
    (cd "$tmp" && "$repo"/scripts/without-clock-right "$@" "${profiles[@]}") |
        grep -E '^(profile|[^ ]+\.xml) ' >"$tmp/out"
    cat "$tmp/out"
    awk '$1 == "example.xml" { heap = $2; stack = $3 }
        $1 ~ /\.xml$/ && $1 != "example.xml" { if ($2 > h) { h = $2; hn = $1 } if ($3 > s) { s = $3; sn = $1 } }
        END {
            printf "  worst heap %d B (%s), %.2f times the example (goal: at most 4)\n", h, hn, h / heap
            printf "  worst stack %d B (%s), %d B over the example (goal: at most 16384)\n", s, sn, s - stack
            exit !(h <= 4 * heap && s - stack <= 16384)
        }' "$tmp/out" || status=1
}

measure "this PC ($build)" "$(realpath "$build/bench/memory/load_footprint")"
if [ -n "$arm_build" ]; then
    measure "32-bit ARM under qemu-arm ($arm_build; the time is the emulator's)" \
        qemu-arm "$(realpath "$arm_build/bench/memory/load_footprint")"
fi
[ "$status" -ne 0 ] && echo "measure-footprint: a goal is missed" >&2
exit "$status"
