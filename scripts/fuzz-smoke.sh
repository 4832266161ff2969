#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (preset fuzz: clang, ASan and UBSan over the
# shipped libraries) and runs each one, all at once, on a copy of its seed
# corpus. Exits non-zero when a target finds anything: a crash, a sanitizer
# report, a leak, a timeout or a failed invariant.
#   scripts/fuzz-smoke.sh                 a fixed seed and a fixed number of
#                                         runs per target (up to some 20 s
#                                         each): the same inputs for the same
#                                         build, on any machine
#   FUZZ_SECONDS=600 scripts/fuzz-smoke.sh
#                                         a new seed, for that long: to look
#                                         for what the fixed runs miss
# The test command runs the fixed form, so that its verdict depends on the
# code alone and a red run replays; what a search finds is fixed and its
# input becomes a seed. Findings are kept in build/fuzz/smoke/artifacts/,
# logs in build/fuzz/smoke/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-}
targets=(fuzz_profile_load fuzz_p2pagents fuzz_numbers fuzz_tz_set fuzz_calendar fuzz_md5)
# Runs of the fixed form, by each target's speed. In the searching form the
# seed each target drew is in its log ("INFO: Seed:").
declare -A fixed_runs=(
    [fuzz_profile_load]=20000
    [fuzz_p2pagents]=1000000
    [fuzz_numbers]=1000000
    [fuzz_tz_set]=1000000
    [fuzz_calendar]=25000
    [fuzz_md5]=1000000
)

scripts/install-deps.sh host fuzz

start=$SECONDS
cmake --preset fuzz >/dev/null
. scripts/jobs.sh fuzz-smoke
cmake --build --preset fuzz -j "$jobs"
echo "== fuzz: built in $((SECONDS - start)) s"

out=build/fuzz/smoke
rm -rf "$out"
mkdir -p "$out/artifacts"
pids=()
for t in "${targets[@]}"; do
    # A working copy: what the run adds never lands in the committed seeds.
    mkdir -p "$out/corpus/$t"
    cp build/fuzz/fuzz/corpus/"$t"/* "$out/corpus/$t/"
    if [ -n "$seconds" ]; then
        extra=(-max_total_time="$seconds")
    else
        extra=(-seed=1 -runs="${fixed_runs[$t]}")
    fi
    case "$t" in
    # Room for one byte past the profile's size bound. Whatever the bounds
    # accept loads in some 20 ms natively and a few MiB: an input that takes
    # seconds or hundreds of MiB is a finding.
    fuzz_profile_load) extra+=(-max_len=49153 -timeout=2 -rss_limit_mb=768 -malloc_limit_mb=8) ;;
    # glibc's setenv keeps every value it was ever given, some 64 bytes per
    # zone string: tens of millions of calls reach the memory limit within
    # ten minutes. Long runs go in short child processes that give it back.
    fuzz_tz_set) [ "${seconds:-0}" -le 120 ] || extra+=(-fork=1 -ignore_ooms=0) ;;
    esac
    scripts/without-clock-right build/fuzz/fuzz/"$t" -rss_limit_mb=2048 \
        -timeout=30 -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" "${extra[@]}" \
        "$out/corpus/$t" >"$out/$t.log" 2>&1 &
    pids+=($!)
done

passed=0
failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log")
    [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$out/$t.log" | tail -1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$out/$t.log" | tail -1 || true)
    found=$(find "$out/artifacts" -name "$t-*" | head -1)
    if [ "$status" -eq 0 ] && [ -z "$found" ]; then
        passed=$((passed + 1))
        echo "fuzz: $t: ok, ${runs:-?} runs, ${cov:-no coverage line}"
    else
        failed=$((failed + 1))
        echo "fuzz: $t: FAILED (status $status) ${found:+finding $found}; log $out/$t.log"
        grep -m 5 -E 'ERROR|runtime error|invariant failed|SUMMARY' "$out/$t.log" || true
    fi
done
echo "== fuzz: done in $((SECONDS - start)) s"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
