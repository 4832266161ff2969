# SPDX-License-Identifier: MIT
# Sourced by the scripts that measure one run of a program on the simulated
# board (scripts/measure-memory.sh, bench/count-instructions.sh), so that all
# measure the same run.
#   board_run BOARD WORK LIB CMD [ARG]...
# Makes BOARD afresh: an RTC that reads a time after the minimum and both
# variant lines exported, the whole start-up path with the RTC copy. Then runs
# CMD in the folder WORK (which holds dvr.xml) with the board library LIB
# preloaded and TZ unset, without the right to set the clock.
board_run() {
    local board=$1 work=$2 lib=$3
    shift 3
    rm -rf "$board"
    mkdir -p "$board/rtc" "$board/gpio/gpio4" "$board/gpio/gpio5"
    echo 1700000000 >"$board/rtc/time"
    echo 1700000000 >"$board/clock"
    printf 'in\n' >"$board/gpio/gpio4/direction"
    printf '0\n' >"$board/gpio/gpio4/value"
    printf 'in\n' >"$board/gpio/gpio5/direction"
    printf '0\n' >"$board/gpio/gpio5/value"
    (cd "$work" && "$(dirname "${BASH_SOURCE[0]}")"/without-clock-right env -u TZ LD_PRELOAD="$lib" \
        SIMBOARD_DIR="$board" "$@")
}
