#!/usr/bin/env python3
"""Writes designs.tsv: the SHA-256 of the three files of each design below.

    tests/golden/make_designs.py RRCDESIGN RRC > tests/golden/designs.tsv

Each design is answered to the dialogue program RRCDESIGN in a fresh
directory; its exit status must be 0, and its list, subfilter and response
files are digested. The same values are then given to `rrc design` (RRC):
the column `rrc` says "accepted" when it writes the same three files, and
"refused" when it refuses the values (a nonzero status and no file). Any
other outcome stops the script, since the table is only worth what its
source is: it is made once from a build whose bytes are trusted, and every
later build is held against it (golden_designs_e2e_test.cpp).
"""

import hashlib
import os
import subprocess
import sys
import tempfile

# FS, M, L and ALPHA as typed to the dialogue (and given to rrc). Grouped by
# what each group reaches; the dialogue accepts all of them.
DESIGNS = [
    # The typical design, and its neighbours in each value.
    ("2400", "4", "8", "0.25"),
    ("2400", "4", "8", "0.35"),
    ("2400", "4", "8", "0.5"),
    ("2400", "2", "8", "0.25"),
    ("2400", "8", "8", "0.25"),
    ("2400", "4", "4", "0.25"),
    ("2400", "4", "16", "0.25"),
    ("9600", "4", "8", "0.25"),
    # M*L = 512, the largest accepted product, in every shape.
    ("2400", "16", "32", "0.25"),
    ("2400", "32", "16", "0.25"),
    ("2400", "512", "1", "0.25"),
    ("2400", "1", "512", "0.25"),
    ("2400", "2", "256", "0.5"),
    ("2400", "8", "64", "0"),
    ("2400", "64", "8", "1"),
    ("1", "16", "32", "0.125"),
    # M = 1 and L = 1.
    ("2400", "1", "1", "0.25"),
    ("2400", "1", "8", "0.25"),
    ("2400", "1", "100", "0.75"),
    ("2400", "4", "1", "0.25"),
    ("2400", "64", "1", "0.5"),
    ("2400", "3", "1", "1"),
    # ALPHA at its ends and close to them, where the pulse's terms meet
    # their singular points (t = +-T/(4 ALPHA)).
    ("2400", "4", "8", "0"),
    ("2400", "4", "8", "1"),
    ("2400", "8", "16", "0"),
    ("2400", "8", "16", "1"),
    ("2400", "4", "8", "0.001"),
    ("2400", "4", "8", "0.999"),
    ("2400", "4", "8", "0.0625"),
    ("2400", "5", "7", "0.2"),
    # Odd M and L, and M not a power of two.
    ("2400", "3", "5", "0.25"),
    ("2400", "7", "9", "0.3"),
    ("2400", "10", "51", "0.22"),
    ("2400", "6", "85", "0.9"),
    # Symbol rates across the range rrc takes, and at its ends.
    ("1e-30", "4", "8", "0.25"),
    ("1e30", "4", "8", "0.25"),
    ("0.5", "4", "8", "0.25"),
    ("3.75", "4", "8", "0.25"),
    ("44100", "4", "8", "0.25"),
    ("1000000", "8", "8", "0.25"),
    ("123456.789", "5", "13", "0.4"),
    # Only the dialogue takes these: M or L zero or negative, ALPHA outside
    # [0, 1], FS zero or negative.
    ("2400", "0", "8", "0.25"),
    ("2400", "-1", "-512", "0.25"),
    ("2400", "4", "0", "0.25"),
    ("2400", "1000", "0", "0.25"),
    ("2400", "100000", "0", "0.5"),
    ("2400", "-2", "-3", "0.25"),
    ("2400", "-4", "8", "0.25"),
    ("2400", "4", "8", "-0.25"),
    ("2400", "4", "8", "-1"),
    ("2400", "4", "8", "1.5"),
    ("2400", "16", "32", "-0.5"),
    ("0", "4", "8", "0.25"),
    ("-2400", "4", "8", "0.25"),
    ("1e-36", "4", "8", "0.25"),
]

DIALOGUE_FILES = ("list.txt", "poly.txt", "resp.txt")
RRC_FILES = ("rrc_list.txt", "rrc_subfilters.txt", "rrc_response.txt")


def digests(directory, names):
    result = []
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            result.append(hashlib.sha256(f.read()).hexdigest())
    return result


def dialogue_digests(rrcdesign, design):
    with tempfile.TemporaryDirectory() as directory:
        answers = "\n".join(DIALOGUE_FILES + design) + "\n"
        run = subprocess.run([rrcdesign], input=answers.encode(), cwd=directory, capture_output=True, check=False)
        if run.returncode != 0 or run.stderr:
            sys.exit(f"{design}: the dialogue ended with status {run.returncode}: {run.stderr!r}")
        return digests(directory, DIALOGUE_FILES)


def rrc_outcome(rrc, design, expected):
    FS, M, L, ALPHA = design
    with tempfile.TemporaryDirectory() as directory:
        arguments = [rrc, "design", "--fs", FS, "-m", M, "-l", L, "--alpha", ALPHA]
        run = subprocess.run(arguments, cwd=directory, capture_output=True, check=False)
        if run.returncode != 0 and not os.listdir(directory):
            return "refused"
        if run.returncode == 0 and digests(directory, RRC_FILES) == expected:
            return "accepted"
        sys.exit(f"{design}: rrc design ended with status {run.returncode} and other files")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_designs.py RRCDESIGN RRC")
    rrcdesign, rrc = (os.path.abspath(name) for name in sys.argv[1:])
    print("FS\tM\tL\tALPHA\trrc\tlist\tsubfilters\tresponse")
    for design in DESIGNS:
        files = dialogue_digests(rrcdesign, design)
        print("\t".join(design + (rrc_outcome(rrc, design, files),) + tuple(files)))


if __name__ == "__main__":
    main()
