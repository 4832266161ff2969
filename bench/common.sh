# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The start every measuring script of bench/ shares, sourced after its
# `set -euo pipefail`: the repository as the working folder, a scratch
# folder removed at exit, the build of the programs measured, and one run on
# the simulated board, so that every script measures the same run.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo" || exit 2
bench_name=$(basename "$0" .sh)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

#   bench_build BUILD_DIR TARGET...
# Configures BUILD_DIR (the default preset for build/default) and builds the
# targets in it.
bench_build() {
    local build=$1
    shift
    if [ "$build" = build/default ]; then cmake --preset default >/dev/null; else cmake -S . -B "$build" >/dev/null; fi
    cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
}

#   bench_need GROUP TOOL...
# Installs scripts/install-deps.sh's GROUP when it is missing, then insists on
# each tool.
bench_need() {
    local group=$1 tool
    shift
    "$repo"/scripts/install-deps.sh host "$group"
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "$bench_name: $tool is missing (scripts/install-deps.sh $group)" >&2
            exit 2
        }
    done
}

#   board_run BOARD WORK LIB CMD [ARG]...
# Makes BOARD afresh, through the board's writer built beside LIB: an RTC that
# reads a time after the minimum and both variant lines exported, the whole
# start-up path with the RTC copy. Then runs CMD in the folder WORK (which
# holds dvr.xml) with the board library LIB preloaded and TZ unset, without
# the right to set the clock.
board_run() {
    local board=$1 work=$2 lib=$3
    shift 3
    rm -rf "$board"
    mkdir -p "$board"
    "$(dirname "$lib")"/simboard-setup "$board" <<'EOF_BOARD'
clock 1700000000
rtc 1700000000
gpio 4 direction "in\n"
gpio 4 value "0\n"
gpio 5 direction "in\n"
gpio 5 value "0\n"
EOF_BOARD
    (cd "$work" && "$repo"/scripts/without-clock-right env -u TZ LD_PRELOAD="$lib" \
        SIMBOARD_DIR="$board" "$@")
}
