#!/bin/sh
# rrc's throughput, side by side, on the real binary:
#   1. rrc sweep over 1224 designs (M = 2, 4, 8; L = 2..16 step 2; ALPHA =
#      0..1 step 0.02): designs per second with --jobs 1 and --jobs 2, and
#      their ratio (the two rows' bytes compared on the way);
#   2. rrc figures beside rrc design for the largest design (2400, 16, 32,
#      0.25): the best of five runs of each.
# Usage: bench/rrc_bench.sh [BUILD_DIR]   (default: build; needs BUILD_DIR/rrc)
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
for jobs in 1 2; do
    start=$(now)
    "$rrc" $sweep --jobs "$jobs" >"$scratch/rows-$jobs.csv"
    end=$(now)
    elapsed=$(seconds "$start" "$end")
    rate=$(calc "$designs / $elapsed")
    printf 'rrc sweep, %d designs, --jobs %d: %.2f s, %.1f designs/s\n' "$designs" "$jobs" "$elapsed" "$rate"
    eval "rate_$jobs=$rate"
done
cmp -s "$scratch/rows-1.csv" "$scratch/rows-2.csv" || { echo "the rows of --jobs 1 and 2 differ" >&2; exit 1; }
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
