#!/usr/bin/env bash
# Runs every fuzz target for a fixed time, in seconds (default 30), one after
# the other, each on a scratch copy of its seed corpus (fuzz/corpus/<target>/
# stays as committed). Builds the targets first (fuzz/build.sh). Exits
# non-zero when any target crashes or fails a check; the input that did it is
# kept in fuzz-build/artifacts/<target>/.
#
#   fuzz/run.sh [seconds]
#   FUZZ_BUILD_DIR=dir   build directory (default fuzz-build/ in the work tree)
#   FUZZ_TARGETS="a b"   only these targets
set -uo pipefail

seconds="${1:-30}"
case "$seconds" in
    '' | *[!0-9]*) echo "usage: fuzz/run.sh [seconds]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/fuzz-build}"
targets="${FUZZ_TARGETS:-list_read_fuzz record_read_fuzz writers_fuzz text_to_real_fuzz symbol_file_fuzz}"

bash "$root/fuzz/build.sh" "$build" || { echo "fuzz/run.sh: the build failed" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/rrcdesign-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failed=0
for target in $targets; do
    corpus="$scratch/corpus/$target"
    artifacts="$build/artifacts/$target"
    log="$build/$target.log"
    mkdir -p "$corpus" "$artifacts"
    cp -R "$root/fuzz/corpus/$target/." "$corpus/"
    dictionary=()
    [ -f "$root/fuzz/$target.dict" ] && dictionary=("-dict=$root/fuzz/$target.dict")

    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "${dictionary[@]}" "$corpus" >"$log" 2>&1
    status=$?

    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
    files="$(find "$corpus" -type f | wc -l)"
    if [ "$status" -eq 0 ]; then
        printf '%-18s %10s executions in %s s (%s/s), no crash, corpus %s inputs\n' \
            "$target" "${executions:-?}" "$seconds" "${rate:-?}" "$files"
    else
        failed=1
        printf '%-18s FAILED (exit status %s) after %s executions; log %s\n' \
            "$target" "$status" "${executions:-?}" "$log"
        grep -E 'check failed|^  |ERROR|SUMMARY|Test unit written' "$log" | head -n 20
        echo "--- end of the log:"
        tail -n 30 "$log"
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "fuzz: a target failed; reproduce with fuzz-build/<target> <input from fuzz-build/artifacts/<target>/>"
    exit 1
fi
echo "fuzz: every target ran without a crash"
