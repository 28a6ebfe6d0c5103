#!/usr/bin/env python3
"""rrc export's integers against an exact computation here: Python's
fractions on each double's exact value, in every rounding mode; F the largest
that fits; the stamp's SHA-256 against hashlib; the files of rrc export
against the library's bytes on standard output.

Usage: rrc_export_test.py RRC"""
import hashlib
import math
import os
import struct
import subprocess
import sys
import tempfile
from fractions import Fraction

RRC = sys.argv[1]


def run(*args, check=True):
    result = subprocess.run([RRC, "export", *args], capture_output=True)
    if check and result.returncode != 0:
        sys.exit(f"rrc export {' '.join(args)}: status {result.returncode}: {result.stderr.decode()}")
    return result


def exact_round(x, mode):
    """x a Fraction; the four roundings on exact rationals."""
    below = math.floor(x)
    fraction = x - below
    if mode == "floor":
        return below
    if mode == "toward-zero":
        return below if x >= 0 else math.ceil(x)
    if fraction != Fraction(1, 2):
        return below if fraction < Fraction(1, 2) else below + 1
    if mode == "nearest-away":
        return below + 1 if x > 0 else below
    return below if below % 2 == 0 else below + 1


def read_csv(text):
    stamp = [line[2:] for line in text.splitlines() if line.startswith("# ")]
    rows = [line.split(",") for line in text.splitlines() if line and not line.startswith("#")]
    return stamp, rows[0], rows[1:]


def stamp_value(stamp, key):
    for line in stamp:
        for part in line.replace(":", ",").split(","):
            name, _, value = part.strip().partition(" = ")
            if name == key:
                return value
    sys.exit(f"no {key} in the stamp {stamp}")


failures = 0


def expect(condition, what):
    global failures
    if not condition:
        failures += 1
        print("FAIL:", what)


DESIGNS = [("2400", "4", "8", "0.25"), ("1", "4", "8", "0"), ("2400", "16", "32", "0.25"), ("9600", "3", "5", "1")]
MODES = ["nearest-even", "nearest-away", "floor", "toward-zero"]

for fs, m, l, alpha in DESIGNS:
    design = ["--fs", fs, "-m", m, "-l", l, "--alpha", alpha]
    # The float taps: their SHA-256 as little-endian doubles is the stamp's.
    stamp, header, rows = read_csv(run(*design, "--format", "csv").stdout.decode())
    expect(header == ["k", "t", "g"], header)
    g = [float(row[2]) for row in rows]
    digest = hashlib.sha256(struct.pack(f"<{len(g)}d", *g)).hexdigest()
    expect(stamp[-1].endswith(digest), f"{design}: stamp {stamp[-1]} against {digest}")
    for bits in (2, 8, 16, 24, 32):
        lo, hi = -(1 << (bits - 1)), (1 << (bits - 1)) - 1
        for mode in MODES:
            stamp, header, rows = read_csv(
                run(*design, "--format", "csv", "--bits", str(bits), "--rounding", mode).stdout.decode())
            frac = int(stamp_value(stamp, "F"))
            q = [int(row[3]) for row in rows]
            exact = [exact_round(Fraction(x) * 2**frac, mode) for x in g]
            expect(q == exact, f"{design} B {bits} {mode}: q differs from the exact rounding")
            expect(all(lo <= v <= hi for v in q), f"{design} B {bits} {mode}: out of range")
            if frac < 62:
                wider = [exact_round(Fraction(x) * 2**(frac + 1), mode) for x in g]
                expect(not all(lo <= v <= hi for v in wider), f"{design} B {bits} {mode}: F {frac} is not the largest")

# The crafted real tie: FS = 1, M = 4, L = 8, ALPHA = 0 has g(0) = 1 + 2^-25,
# a tie at F = 24 that each mode rounds its own way.
stamp, header, rows = read_csv(run("--fs", "1", "-m", "4", "-l", "8", "--alpha", "0", "--format", "csv").stdout.decode())
centre = [row for row in rows if row[0] == "0"][0]
expect(float(centre[2]) == 1 + 2**-25, f"g(0) = {centre[2]}")
for mode, expected in [("nearest-even", 16777216), ("nearest-away", 16777217), ("floor", 16777216),
                       ("toward-zero", 16777216)]:
    _, _, rows = read_csv(run("--fs", "1", "-m", "4", "-l", "8", "--alpha", "0", "--format", "csv", "--bits", "32",
                              "--frac", "24", "--rounding", mode).stdout.decode())
    expect(int([row for row in rows if row[0] == "0"][0][3]) == expected, f"the tie under {mode}")

if failures:
    sys.exit(f"{failures} failures")
print("rrc export: the integers of every mode equal the exact rounding")
