#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ (every library
# instrumented for coverage, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs a campaign:
#   bash scripts/fuzz.sh [TARGET|"TARGET ..."|all] [SECONDS]   (default: all, 300 s each)
#   bash scripts/fuzz.sh --merge TARGET                 (see below)
# Targets run side by side, FUZZ_JOBS at a time (default 4); the build uses
# FUZZ_BUILD_JOBS jobs (default 6). Each starts from its corpus
# fuzz/corpus/<target>/ and keeps what it finds in build-fuzz/campaign/<target>/;
# a crash, sanitizer report, leak, run over the target's time per input (1 s
# unless fuzz/CMakeLists.txt gives it more) or input that takes more than
# 512 MiB is written to build-fuzz/artifacts/<target>/ and ends that target's
# run with a failure. Each target's limits (-timeout, -rss_limit_mb,
# -malloc_limit_mb, -max_len) come from build-fuzz/fuzz-options/<target>. The
# log of each target is build-fuzz/logs/<target>.log; the summary gives its
# executions, coverage and findings.
# --merge minimises the corpus of a target together with its campaign's finds
# (libFuzzer's -merge=1) and puts the result in fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
jobs=${FUZZ_JOBS:-4}
targets_all=$(sed -n 's/^ *velt_fuzz_target(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt | sort -u)

configure_and_build() {
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVELT_FUZZ=ON -DVELT_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
    local exes=()
    for t in "$@"; do exes+=("fuzz_$t"); done
    # Several targets are built as one (make would build them one after another).
    [ $# -gt 1 ] && exes=(fuzz_all)
    cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-6}" --target "${exes[@]}"
}

options() {  # options <target>: its libFuzzer limits
    cat "$build/fuzz-options/$1" 2>/dev/null || echo "-timeout=1 -rss_limit_mb=512 -malloc_limit_mb=512"
}
export -f options

if [ "${1:-}" = "--merge" ]; then
    t=${2:?target}
    configure_and_build "$t"
    merged=$(mktemp -d)
    mkdir -p "$build/logs" "$build/campaign/$t"
    # shellcheck disable=SC2046
    QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp "$build/bin/fuzz_$t" -merge=1 $(options "$t") \
        "$merged" "fuzz/corpus/$t" "$build/campaign/$t" >"$build/logs/$t.merge.log" 2>&1
    rm -rf "fuzz/corpus/$t"
    mkdir -p "fuzz/corpus/$t"
    cp "$merged"/* "fuzz/corpus/$t/"
    rm -rf "$merged"
    echo "$t: $(ls "fuzz/corpus/$t" | wc -l) inputs in fuzz/corpus/$t"
    exit 0
fi

what=${1:-all}
seconds=${2:-300}
if [ "$what" = all ]; then targets=$targets_all; else targets=$what; fi
# shellcheck disable=SC2086
configure_and_build $targets
mkdir -p "$build/logs"

run_one() {  # run_one <target> <seconds>
    local t=$1 s=$2
    mkdir -p "$build/campaign/$t" "$build/artifacts/$t"
    # shellcheck disable=SC2046
    QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp "$build/bin/fuzz_$t" "$PWD/$build/campaign/$t" "$PWD/fuzz/corpus/$t" \
        -max_total_time="$s" $(options "$t") -print_final_stats=1 \
        -artifact_prefix="$PWD/$build/artifacts/$t/" >"$build/logs/$t.log" 2>&1
}
export -f run_one
export build
# The targets' scratch files go to memory where there is a memory file system,
# so that a busy disk does not count as a slow run.
[ -d /dev/shm ] && export TMPDIR=${TMPDIR_FUZZ:-/dev/shm}

status=0
# Findings are the artifacts this run writes (earlier runs' stay beside them).
started="$build/logs/.started"
touch "$started"
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c "run_one {} $seconds" || status=1

printf '%-20s %8s %12s %8s %8s %9s  %s\n' target seconds executions cov ft findings result
for t in $targets; do
    log="$build/logs/$t.log"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    findings=$(find "$build/artifacts/$t" -type f -newer "$started" | wc -l)
    done_line=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
    if grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY:' "$log"; then
        result="FAILED (see $log, $build/artifacts/$t/)"
        status=1
    else
        result=ok
    fi
    printf '%-20s %8s %12s %8s %8s %9s  %s\n' "$t" "${took:-?}" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings" "$result"
done
exit $status
