#!/usr/bin/env bash
# Builds the program and runs it once on the simulated board with the example
# profile, printing its log and what became of the system clock and the RTC.
# Extra arguments go to sim/simboard-run (see sim/simboard-run --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh host
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target do_before_app simboard
exec sim/simboard-run --profile examples/dvr.xml "$@"
