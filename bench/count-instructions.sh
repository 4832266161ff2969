#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions, counted by valgrind's callgrind, of what the profile costs
# above TinyXML's own load of it. Unlike wall time on a shared machine, the
# counts are the same from run to run.
#   bench/count-instructions.sh [BUILD_DIR]     default build/default
#
# 1. One whole run of do_before_app with examples/dvr.xml on the simulated
#    board, against bench/instructions/tinyxml_only, which only lets TinyXML
#    load the same file, with the same board preloaded (goal: at most 1.03).
#    The simulated board's own work (every call into libsimboard.so from
#    outside it, bench/callgrind-calls-into.py) and its loading (what the
#    board adds to bench/instructions/empty_program, a C program that does
#    nothing, beyond the calls into it) are left out of both: on a device the
#    kernel does that work, out of sight of any count.
# 2. One load in the process (bench/instructions/load_once): the loader's
#    reading of the file, the parse, every key into a record and the release,
#    against TinyXML's LoadFile and the release (goal: at most 1.05). Neither
#    includes the hardware probe, which run 1 counts.
# 3. Beside them, the wall-time ratio of the same two loads from Google
#    Benchmark (BM_full_over_parse in bench/sc/sc_load_bench.cpp).
# Exits 1 when a count is over its goal.
set -euo pipefail
. "$(dirname "$0")"/common.sh

build=${1:-build/default}
whole_goal=1.03
load_goal=1.05

bench_need memory valgrind
bench_build "$build" do_before_app simboard simboard-setup tinyxml_only load_once sc_load_bench empty_program
exe=$(realpath "$build/product/exe/do_before_app/do_before_app")
lib=$(realpath "$build/sim/libsimboard.so")
peer=$(realpath "$build/bench/instructions/tinyxml_only")
load_once=$(realpath "$build/bench/instructions/load_once")
bench=$(realpath "$build/bench/sc/sc_load_bench")
empty=$(realpath "$build/bench/instructions/empty_program")

mkdir -p "$tmp/work"
cp examples/dvr.xml "$tmp/work/dvr.xml"

# Instructions of one run under callgrind on a fresh board (common.sh's board_run):
# callgrind options first, then --, then the program. With leave_out set, the
# calls into that object are left out; with preload set, it is preloaded in
# place of the board.
counted=0
count() {
    local out="$tmp/callgrind.$counted" options=()
    counted=$((counted + 1))
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    board_run "$tmp/board" "$tmp/work" "${preload-$lib}" valgrind --tool=callgrind \
        --callgrind-out-file="$out" "${options[@]}" "$@" >/dev/null 2>"$out.log" </dev/null || {
        echo "count-instructions: the run of $* failed:" >&2
        cat "$out.log" >&2
        exit 2
    }
    local all board
    all=$(awk '/^summary:/ { print $2 }' "$out")
    if [ -n "$leave_out" ]; then
        board=$(python3 "$repo"/bench/callgrind-calls-into.py "$out" "$leave_out")
        echo "count-instructions: $(basename "$1"): $all instructions, $board of them in the simulated board" >&2
        all=$((all - board))
    fi
    echo "$all"
}

status=0
leave_out=
# Prints two counts and their ratio, and notes a ratio over the goal.
report() {
    local title=$1 ours_name=$2 ours=$3 peer_name=$4 theirs=$5 goal=$6 ratio
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
    echo "count-instructions: $title"
    printf '  %-44s %12d instructions\n' "$ours_name" "$ours" "$peer_name" "$theirs"
    printf '  %-44s %12s (goal: at most %s)\n' "ratio" "$ratio" "$goal"
    if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }'; then
        echo "count-instructions: over the goal" >&2
        status=1
    fi
}

leave_out=libsimboard.so
# The board's loading: an empty program with it (its calls left out) less
# the same program without it.
loading=$(($(count -- "$empty") - $(preload='' count -- "$empty")))
echo "count-instructions: loading the simulated board: $loading instructions (empty_program with and without it)" >&2
whole=$(($(count -- "$exe") - loading))
whole_peer=$(($(count -- "$peer") - loading))
leave_out=
report "one whole run on the simulated board, examples/dvr.xml, the board's work and loading left out" \
    "do_before_app" "$whole" "TinyXML-only program (tinyxml_only)" "$whole_peer" "$whole_goal"

profile="$tmp/work/dvr.xml"
load=$(count --toggle-collect=dba_counted_loader_load -- "$load_once" loader "$profile")
load_peer=$(count --toggle-collect=dba_counted_tinyxml_load -- "$load_once" tinyxml "$profile")
report "one load of examples/dvr.xml in the process" \
    "loader: read, parse, keys, release" "$load" "TinyXML: LoadFile, release" "$load_peer" "$load_goal"

# Wall time varies with the machine's load; it is shown, not judged.
wall=$("$repo"/scripts/without-clock-right "$bench" --benchmark_filter='^BM_full_over_parse$' 2>/dev/null |
    grep -o 'full/parse=[0-9.]*' | cut -d= -f2 || true)
echo "count-instructions: wall time of the same two loads (Google Benchmark BM_full_over_parse)"
printf '  %-44s %12s\n' "ratio" "${wall:-not measured}"
[ "$status" -ne 0 ] || echo "count-instructions: ok"
exit "$status"
