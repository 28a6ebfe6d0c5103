"""rrc sweep's designs per second with --jobs 1, 2, 4, 8, side by side.

Usage: sweep_rates.py RRC RUNS [SWEEP ARGUMENTS...]

Each run is the whole process, timed from its spawn to its exit in this
process: a shell's $(date) around it would add the start of a second
program (about 1 ms here) to every run, which a sweep of 8 ms on eight jobs
cannot hide. The job counts take turns, round after round, so that a change
in the machine's load falls on all of them alike; the best of RUNS rounds is
reported, with the median beside it. The rows of every run are compared
with those of one job.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

JOBS = (1, 2, 4, 8)


def main():
    rrc, runs, sweep = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    with tempfile.TemporaryDirectory() as scratch:
        rows = {}
        taken = {jobs: [] for jobs in JOBS}
        for _ in range(runs):
            for jobs in JOBS:
                path = os.path.join(scratch, f"rows-{jobs}.csv")
                with open(path, "wb") as out:
                    start = time.perf_counter()
                    subprocess.run([rrc, *sweep, "--jobs", str(jobs)], stdout=out, check=True)
                    taken[jobs].append(time.perf_counter() - start)
                with open(path, "rb") as out:
                    rows[jobs] = out.read()
                if rows[jobs] != rows[1]:
                    sys.exit(f"the rows of --jobs 1 and {jobs} differ")
    designs = rows[1].count(b"\n") - 1  # the header
    one, one_median = designs / min(taken[1]), designs / statistics.median(taken[1])
    for jobs in JOBS:
        rate, median = designs / min(taken[jobs]), designs / statistics.median(taken[jobs])
        print(f"rrc sweep --jobs {jobs}: {rate:.0f} designs/s ({100 * rate / (one * jobs):.0f}% of {jobs} x one job; "
              f"median of {runs}: {median:.0f}/s, {100 * median / (one_median * jobs):.0f}%)")


if __name__ == "__main__":
    main()
