#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of one run of do_before_app on the full example
# profile, on the simulated board, against a program that does nothing but is
# linked the same way (bench/memory/memory_baseline); then valgrind's memcheck
# over the same run, which must find no error and no leak.
#   bench/measure-memory.sh [BUILD_DIR]     default build/default
# The programs may also be named one by one: EXE=... SIMBOARD=... BASELINE=...
# Exits 1 when memcheck finds anything or the run costs 1 MiB or more above
# the baseline.
set -euo pipefail
. "$(dirname "$0")"/common.sh

build=${1:-build/default}
goal_kib=1024
runs=5

bench_need memory /usr/bin/time valgrind

exe=${EXE:-$build/product/exe/do_before_app/do_before_app}
lib=${SIMBOARD:-$build/sim/libsimboard.so}
baseline=${BASELINE:-$build/bench/memory/memory_baseline}
[ -n "${EXE:-}${SIMBOARD:-}${BASELINE:-}" ] || bench_build "$build" do_before_app simboard simboard-setup memory_baseline
for f in "$exe" "$lib" "$baseline"; do
    [ -f "$f" ] || {
        echo "measure-memory: $f is not built" >&2
        exit 2
    }
done
exe=$(realpath "$exe")
lib=$(realpath "$lib")
baseline=$(realpath "$baseline")

mkdir -p "$tmp/work"
cp examples/dvr.xml "$tmp/work/dvr.xml"

# One run of a program on a fresh board, in the folder that holds dvr.xml.
on_board() {
    board_run "$tmp/board" "$tmp/work" "$lib" "$@"
}

# Peak resident set in KiB, the median of several runs.
peak_kib() {
    local i
    for ((i = 0; i < runs; i++)); do
        on_board /usr/bin/time -f '%M' -o "$tmp/rss" "$@" >/dev/null </dev/null || true
        tail -n 1 "$tmp/rss"
    done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

program=$(peak_kib "$exe")
floor=$(peak_kib "$baseline")
diff=$((program - floor))
echo "measure-memory: do_before_app on examples/dvr.xml: peak RSS $program KiB"
echo "measure-memory: baseline (libbase, TinyXML, libstdc++, nothing run): peak RSS $floor KiB"
echo "measure-memory: difference: $diff KiB (goal: under $goal_kib KiB)"

# The heap alone, which unlike the resident set does not vary from run to
# run: massif's peak of requested plus allocator overhead bytes.
heap_peak() {
    on_board valgrind --tool=massif --massif-out-file="$tmp/massif" "$@" >/dev/null 2>&1 </dev/null || true
    awk -F= '/^mem_heap_B=/ { b = $2 } /^mem_heap_extra_B=/ { if (b + $2 > peak) peak = b + $2 }
        END { print peak + 0 }' "$tmp/massif"
}
program_heap=$(heap_peak "$exe")
floor_heap=$(heap_peak "$baseline")
echo "measure-memory: heap peak (massif): do_before_app $program_heap bytes, baseline $floor_heap bytes"

status=0
if [ "$diff" -ge "$goal_kib" ]; then
    echo "measure-memory: over the goal" >&2
    status=1
fi

# The same run under memcheck: every error and every kind of leak counts,
# except what the simulated board itself keeps for the life of the process
# (its descriptor and read-count tables, still reachable at exit): that is the
# test bench, not the program.
cat >"$tmp/board.supp" <<'EOF_SUPP'
{
   simulated-board-state
   Memcheck:Leak
   match-leak-kinds: reachable
   ...
   obj:*/libsimboard.so
}
EOF_SUPP
vg_status=0
on_board valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --error-exitcode=99 --suppressions="$tmp/board.supp" \
    --log-file="$tmp/memcheck" "$exe" >/dev/null </dev/null || vg_status=$?
grep -E 'total heap usage|ERROR SUMMARY|in use at exit|All heap blocks|definitely lost|suppressed:' "$tmp/memcheck" |
    sed 's/^==[0-9]*== /measure-memory: memcheck: /'
if [ "$vg_status" -eq 99 ]; then
    echo "measure-memory: memcheck found errors or leaks:" >&2
    cat "$tmp/memcheck" >&2
    status=1
fi
[ "$status" -ne 0 ] || echo "measure-memory: ok"
exit "$status"
