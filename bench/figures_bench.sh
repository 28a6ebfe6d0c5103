#!/bin/sh
# The figures side by side, in one run:
#   1. in process: figures_bench (ours) and figures_numpy.py (numpy, dense
#      FFT and refinement), the largest design per figure and the growth
#      with N;
#   2. rrc sweep over the 1008 designs of -m 2,4,8 -l 2:32:2 --alpha
#      0:1:0.05: designs per second with --jobs 1, 2, 4, 8, the whole
#      process timed by bench/sweep_rates.py (the best of RUNS rounds,
#      default 5; the rows compared on the way), and numpy's figures over
#      the same designs in one process;
#   3. the page's module under node (bench/page_bench.mjs), when built, and
#      the page in headless Chromium (bench/page_bench_chromium.mjs), when
#      the web tests have prepared playwright-core beside it.
# Usage: bench/figures_bench.sh [BUILD_DIR]   (default: build-bench, configured
# with -DRRC_BENCH=ON; needs BUILD_DIR/rrc and BUILD_DIR/bench/figures_bench)
set -e
cd "$(dirname "$0")/.."
build="$(pwd)/${1:-build-bench}"
rrc="$build/rrc"
[ -x "$rrc" ] && [ -x "$build/bench/figures_bench" ] || { echo "build rrc and figures_bench in $build first" >&2; exit 1; }
echo "nproc: $(nproc)"
"$build/bench/figures_bench" 200
echo
/usr/bin/python3 bench/figures_numpy.py "$rrc" 50
echo
/usr/bin/python3 bench/sweep_rates.py "$rrc" "${RUNS:-5}" sweep --fs 2400 -m 2,4,8 -l 2:32:2 --alpha 0:1:0.05
# the page's module, where it has been built (ctest's WebBuild puts it in build/web)
site="${RRC_SITE:-$(pwd)/build/web/site}"
if [ -f "$site/rrc.wasm" ] && command -v node >/dev/null; then
    echo
    node --no-warnings bench/page_bench.mjs "$site"
    if [ -d "$site/../test/node_modules/playwright-core" ] && [ -x "${CHROMIUM:-/usr/bin/chromium}" ]; then
        echo
        node bench/page_bench_chromium.mjs "$site/.."
    fi
fi
