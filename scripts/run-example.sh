#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and runs it once on the simulated board with a profile,
# printing its log and what became of the system clock and the RTC.
#   scripts/run-example.sh                      the example profile examples/dvr.xml
#   scripts/run-example.sh --profile FILE       your own profile (a path from where you are)
# Other arguments go to sim/simboard-run (see sim/simboard-run --help).
# DBA_JOBS=N builds with N jobs at most (default: every core).
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."

profile=examples/dvr.xml
rest=()
while [ $# -gt 0 ]; do
    case "$1" in
    --profile)
        [ $# -ge 2 ] || { echo "run-example: --profile needs a file" >&2; exit 2; }
        profile=$2
        shift 2
        ;;
    --profile=*)
        profile=${1#--profile=}
        shift
        ;;
    *)
        rest+=("$1")
        shift
        ;;
    esac
done
# A relative path is taken from where the script was called.
[ "$profile" = examples/dvr.xml ] || case "$profile" in /*) ;; *) profile=$here/$profile ;; esac
[ -f "$profile" ] || { echo "run-example: no such profile: $profile" >&2; exit 2; }
# DBA_JOBS caps the parallel jobs (default: every core).
. scripts/jobs.sh run-example

scripts/install-deps.sh host
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target do_before_app simboard simboard-setup
exec sim/simboard-run --profile "$profile" ${rest[@]+"${rest[@]}"}
