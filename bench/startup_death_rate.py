#!/usr/bin/env python3
"""Control-C in the first milliseconds after exec: how many runs die of it.

A program can take a signal only once it has blocked it or installed its
handler; before that, the system's default action ends the process, with no
report. This sends SIGINT at a uniform random moment in the first 4 ms after
exec (the moment exec succeeds is seen through a close-on-exec pipe) and
counts the runs that the signal kills, for rrcdesign on the answers of the
largest design and, side by side, for the floor: a statically linked C
program that blocks SIGINT from .preinit_array, before anything else of it
runs, and then lives 10 ms. The runs alternate between the two.

    bench/startup_death_rate.py build-run/rrcdesign [--runs 300] [--window-ms 4] [--seed N] [--awake]

On a virtual machine an idle virtual processor is halted, and waking it can
take the host milliseconds: the child of the fork then waits that long to
run its exec, and the signal meets both programs before their first
instruction (35-50 % of the runs of each, with a ratio that means nothing).
--awake keeps each processor this script may run on busy with a spinner at
the lowest priority, which yields at once to the programs measured; run it
pinned, e.g. taskset -c 6,7 bench/startup_death_rate.py ... --awake.

Needs gcc and the static C library (Debian: gcc, libc6-dev).
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

FLOOR_SOURCE = r"""
#include <signal.h>
#include <time.h>

static void hold_interrupt(int argc, char** argv, char** envp) {
    (void)argc; (void)argv; (void)envp;
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, 0);
}
__attribute__((section(".preinit_array"), used)) static void (*early)(int, char**, char**) = hold_interrupt;

int main(void) {
    struct timespec ten_ms = {0, 10000000};
    nanosleep(&ten_ms, 0);
    return 0;
}
"""

LARGEST_DESIGN = b"list.txt\npoly.txt\nresp.txt\n2400\n16\n32\n0.25\n"


def build_floor(directory):
    source = os.path.join(directory, "floor.c")
    binary = os.path.join(directory, "floor")
    with open(source, "w") as out:
        out.write(FLOOR_SOURCE)
    subprocess.run(["gcc", "-O2", "-static", "-o", binary, source], check=True)
    return binary


def killed_by_interrupt(argv, work_dir, input_path, delay):
    """Starts argv, sends SIGINT `delay` seconds after its exec; True when the signal killed it."""
    ready_read, ready_write = os.pipe2(os.O_CLOEXEC)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(ready_read)
            os.chdir(work_dir)
            stdin = os.open(input_path, os.O_RDONLY)
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(stdin, 0)
            os.dup2(null, 1)
            os.dup2(null, 2)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    os.close(ready_write)
    os.read(ready_read, 1)  # end of file: the exec has happened
    os.close(ready_read)
    started = time.perf_counter()
    while time.perf_counter() - started < delay:
        pass
    os.kill(pid, signal.SIGINT)
    _, status = os.waitpid(pid, 0)
    if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 127:
        sys.exit("could not start " + argv[0])
    return os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT


def keep_awake():
    """A spinner at the lowest priority on each processor this process may use."""
    spinners = []
    parent = os.getpid()
    for cpu in sorted(os.sched_getaffinity(0)):
        pid = os.fork()
        if pid == 0:
            os.sched_setaffinity(0, {cpu})
            os.nice(19)
            while os.getppid() == parent:  # and not beyond the script
                pass
            os._exit(0)
        spinners.append(pid)
    return spinners


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the rrcdesign binary")
    parser.add_argument("--runs", type=int, default=300, help="runs of each program (default 300)")
    parser.add_argument("--window-ms", type=float, default=4.0, help="the signal comes within this (default 4)")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--awake", action="store_true", help="keep the processors awake (see above)")
    args = parser.parse_args()
    spinners = keep_awake() if args.awake else []
    try:
        run(args)
    finally:
        for pid in spinners:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)


def run(args):
    seed = args.seed if args.seed is not None else int(time.time())
    moments = random.Random(seed)
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory() as directory:
        floor = build_floor(directory)
        input_path = os.path.join(directory, "answers.txt")
        with open(input_path, "wb") as out:
            out.write(LARGEST_DESIGN)
        deaths = {"rrcdesign": 0, "floor": 0}
        for _ in range(args.runs):
            for name, argv in (("rrcdesign", [program]), ("floor", [floor])):
                delay = moments.uniform(0.0, args.window_ms / 1000.0)
                if killed_by_interrupt(argv, directory, input_path, delay):
                    deaths[name] += 1
    print(f"control-C within {args.window_ms:g} ms of exec, {args.runs} alternating runs each, seed {seed}")
    for name in ("rrcdesign", "floor"):
        print(f"  {name:10s} killed by the signal: {deaths[name]:4d} of {args.runs} ({100.0 * deaths[name] / args.runs:.1f} %)")
    if deaths["floor"] > 0:
        print(f"  ratio: {deaths['rrcdesign'] / deaths['floor']:.2f}")


if __name__ == "__main__":
    main()
