#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in build/fuzz
# and runs each target for SECONDS on a copy of its seed files from fuzz/corpus/<name>/, one after another.
# Reports each target's executions and crashes; a crashing input is kept in build/fuzz/artifacts/ and the
# whole log in build/fuzz/logs/. Exits non-zero when any target crashed.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 inifile po
#
# TARGET is a name such as "inifile" (all targets when none is given). Run one crashing input again with
#   build/fuzz/fuzz/fuzz_<name> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=20
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do
        name=${source#fuzz/fuzz_}
        targets+=("${name%.cpp}")
    done
fi
for target in "${targets[@]}"; do
    if [ ! -f "fuzz/fuzz_$target.cpp" ]; then
        echo "fuzz.sh: no fuzz target named \"$target\" (see fuzz/fuzz_*.cpp)" >&2
        exit 2
    fi
done

build=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DBREVLIN_FUZZ=ON -DBREVLIN_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

artifacts=$build/artifacts
logs=$build/logs
mkdir -p "$artifacts" "$logs"
# Scratch files go to memory where it can: the targets write and sync a file for every input.
scratch=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
work=$(mktemp -d "$scratch/brevlin-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
summary=()
for target in "${targets[@]}"; do
    corpus=$work/$target/corpus
    mkdir -p "$corpus" "$work/$target/tmp"
    if [ -d "fuzz/corpus/$target" ]; then
        cp -R "fuzz/corpus/$target/." "$corpus/"
    fi
    log=$logs/$target.log
    # Crashes, time-outs, memory exhaustion and leaks fail the run; a unit that was merely slow (over 10 s)
    # is kept and counted apart.
    failures() { find "$artifacts" \( -name "$target-crash-*" -o -name "$target-timeout-*" -o -name "$target-oom-*" \
        -o -name "$target-leak-*" \) | wc -l; }
    slow_units() { find "$artifacts" -name "$target-slow-unit-*" | wc -l; }
    before=$(failures)
    slow_before=$(slow_units)
    echo "== $target: ${seconds} s" >&2
    status=0
    # The pictures' size limit must hold without the process growing anywhere near 2 GiB.
    TMPDIR=$work/$target/tmp QT_QPA_PLATFORM=offscreen BREVLIN_UPDATE_URL=http://127.0.0.1:9 \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
    crashes=$(($(failures) - before))
    slow=$(($(slow_units) - slow_before))
    if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then
        crashes=1  # died without saving its input: the log tells why
    fi
    line=$(printf '%-16s %12s executions  %d crash(es)  %d slow unit(s)' "$target" "${executions:-?}" "$crashes" "$slow")
    if [ "$crashes" -ne 0 ]; then
        failed=1
        line+="  (see $log)"
        grep -m 3 -E '^(==[0-9]+==ERROR|SUMMARY|.*check failed|.*runtime error)' "$log" >&2 || true
    fi
    echo "$line" >&2
    summary+=("$line")
done

echo "Fuzzing, ${seconds} s a target:"
printf '  %s\n' "${summary[@]}"
exit "$failed"
