#!/bin/sh
# rrc's throughput, side by side, on the real binary:
#   1. rrc sweep over 1224 designs (M = 2, 4, 8; L = 2..16 step 2; ALPHA =
#      0..1 step 0.02): designs per second with --jobs 1 and --jobs 2, the
#      median of RUNS alternating runs each (default 5), and their ratio (the
#      rows' bytes compared on the way);
#   2. rrc figures beside rrc design for the largest design (2400, 16, 32,
#      0.25): the best of five runs of each.
# Usage: bench/rrc_bench.sh [BUILD_DIR]   (default: build; needs BUILD_DIR/rrc)
#
# Two jobs can only show their speed-up when both processors are free for
# them. On a machine shared with other work, nice does not give them that
# (the scheduler shares the processors between sessions first); run the
# script at a real-time priority instead, as root:
#     chrt -f 10 bench/rrc_bench.sh build
set -e
cd "$(dirname "$0")/.."
rrc="$(pwd)/${1:-build}/rrc"
[ -x "$rrc" ] || { echo "no $rrc: build the target rrc first" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }
seconds() { awk "BEGIN { print $2 - $1 }"; }
calc() { awk "BEGIN { print $1 }"; }

sweep="sweep --fs 2400 -m 2,4,8 -l 2:16:2 --alpha 0:1:0.02"
designs=1224
runs=${RUNS:-5}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
run=1
while [ "$run" -le "$runs" ]; do
    for jobs in 1 2; do
        start=$(now)
        "$rrc" $sweep --jobs "$jobs" >"$scratch/rows-$jobs.csv"
        seconds "$start" "$(now)" >>"$scratch/seconds-$jobs"
    done
    cmp -s "$scratch/rows-1.csv" "$scratch/rows-2.csv" || { echo "the rows of --jobs 1 and 2 differ" >&2; exit 1; }
    run=$((run + 1))
done
for jobs in 1 2; do
    elapsed=$(median <"$scratch/seconds-$jobs")
    rate=$(calc "$designs / $elapsed")
    printf 'rrc sweep, %d designs, --jobs %d: median of %d runs %.2f s, %.1f designs/s\n' \
        "$designs" "$jobs" "$runs" "$elapsed" "$rate"
    eval "rate_$jobs=$rate"
done
printf 'two jobs over one: %.2fx\n' "$(calc "$rate_2 / $rate_1")"

best() {  # the best of five runs of the command, in seconds
    best=""
    for run in 1 2 3 4 5; do
        start=$(now)
        (cd "$scratch" && "$@" >/dev/null)
        elapsed=$(seconds "$start" "$(now)")
        if [ -z "$best" ] || [ "$(calc "$elapsed < $best")" = 1 ]; then best=$elapsed; fi
    done
    echo "$best"
}
largest="--fs 2400 -m 16 -l 32 --alpha 0.25"
figures=$(best "$rrc" figures $largest)
design=$(best "$rrc" design $largest)
printf 'largest design: rrc figures %.3f s, rrc design %.3f s (figures/design %.1fx)\n' \
    "$figures" "$design" "$(calc "$figures / $design")"
