# SPDX-License-Identifier: MIT
# Sourced by the scripts that build: sets `jobs` to the parallel jobs that
# DBA_JOBS allows (default: every core), or ends the script with status 2
# naming it ($1) when DBA_JOBS is no positive whole number.
jobs=${DBA_JOBS:-$(nproc)}
case "$jobs" in
'' | *[!0-9]* | 0)
    echo "$1: DBA_JOBS must be a positive whole number, not '$jobs'" >&2
    exit 2
    ;;
esac
