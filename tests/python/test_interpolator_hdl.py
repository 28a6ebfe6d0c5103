"""The HDL interpolators of rrc export, simulated by ghdl, iverilog and
verilator on 1,000 random inputs: exactly the integers of rrc shape --bits."""

import os
import pathlib
import shutil
import subprocess

import numpy
import pytest

RRC = os.environ.get("RRC_BINARY")
pytestmark = pytest.mark.skipif(not RRC, reason="rrc is not built")

# The typical design and a longer one, at B = 12, Bo = 16; then the other
# roundings, a left shift (Fo > F + Fi) and saturation.
CASES = [
    ("typical", ["--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"],
     ["--bits", "12", "--input-bits", "16", "--input-frac", "15", "--output-bits", "16", "--output-frac", "13"], 1000),
    ("m8l16", ["--fs", "2400", "-m", "8", "-l", "16", "--alpha", "0.25"],
     ["--bits", "12", "--input-bits", "16", "--input-frac", "15", "--output-bits", "16", "--output-frac", "13"], 1000),
    ("rounding", ["--fs", "1", "-m", "3", "-l", "5", "--alpha", "0.5"],
     ["--bits", "9", "--rounding", "nearest-away", "--input-bits", "10", "--input-frac", "9", "--output-bits", "12",
      "--output-frac", "9"], 200),
    ("left_shift", ["--fs", "1", "-m", "2", "-l", "3", "--alpha", "0.3"],
     ["--bits", "8", "--frac", "6", "--rounding", "floor", "--input-bits", "6", "--input-frac", "2",
      "--output-bits", "32", "--output-frac", "12"], 200),
    ("saturate", ["--fs", "1", "-m", "4", "-l", "4", "--alpha", "0.25"],
     ["--bits", "16", "--rounding", "toward-zero", "--overflow", "saturate", "--input-bits", "16",
      "--input-frac", "15", "--output-bits", "8", "--output-frac", "7"], 200),
]


def simulators():
    found = []
    if shutil.which("ghdl"):
        found.append("ghdl")
    if shutil.which("iverilog") and shutil.which("vvp"):
        found.append("iverilog")
    if shutil.which("verilator"):
        found.append("verilator")
    return found


def run(arguments, cwd):
    done = subprocess.run(arguments, cwd=cwd, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return done


def simulate(simulator, tmp_path, design, widths):
    language = "vhdl" if simulator == "ghdl" else "sv"
    suffix = ".vhd" if language == "vhdl" else ".sv"
    # Each file is named after its module, as verilator's lint asks.
    bench = "rrc_taps_interpolator_tb"
    filter_file, bench_file = "rrc_taps_interpolator" + suffix, bench + suffix
    for name, extra in ((filter_file, []), (bench_file, ["--testbench"])):
        run([RRC, "export", *design, *widths, "--format", language + "-interpolator", *extra, "-o", name], tmp_path)
    if simulator == "ghdl":
        run(["ghdl", "-a", "--std=08", filter_file, bench_file], tmp_path)
        run(["ghdl", "-e", "--std=08", bench], tmp_path)
        run(["ghdl", "-r", "--std=08", bench, "-gINPUT_FILE=in.txt", "-gOUTPUT_FILE=out.txt"], tmp_path)
    elif simulator == "iverilog":
        compiled = run(["iverilog", "-g2012", "-o", "bench", filter_file, bench_file], tmp_path)
        assert compiled.stderr == ""
        run(["vvp", "bench", "+input=in.txt", "+output=out.txt"], tmp_path)
    else:
        # The filter is lint-clean under -Wall; the bench, not for synthesis, is built as it is.
        lint = run(["verilator", "--lint-only", "-Wall", filter_file], tmp_path)
        assert lint.stderr == ""
        run(["verilator", "--binary", "--timing", "--top-module", bench, filter_file, bench_file], tmp_path)
        run([str(tmp_path / "obj_dir" / ("V" + bench)), "+input=in.txt", "+output=out.txt"], tmp_path)
    return (tmp_path / "out.txt").read_text()


@pytest.mark.parametrize("simulator", ["ghdl", "iverilog", "verilator"])
@pytest.mark.parametrize("label, design, widths, count", CASES, ids=[case[0] for case in CASES])
def test_simulated_interpolator_gives_the_model_integers(tmp_path, simulator, label, design, widths, count):
    if simulator not in simulators():
        pytest.skip(f"{simulator} is not installed")
    bits = int(widths[widths.index("--input-bits") + 1])
    rng = numpy.random.default_rng(len(label))
    samples = rng.integers(-(1 << (bits - 1)), 1 << (bits - 1), count)
    # The extremes, where the rounding and the saturation show.
    samples[:4] = [(1 << (bits - 1)) - 1, (1 << (bits - 1)) - 1, -(1 << (bits - 1)), -(1 << (bits - 1))]
    (tmp_path / "in.txt").write_text("".join(f"{int(v)}\n" for v in samples))
    model = run([RRC, "shape", *design, *widths, "--symbols", "in.txt"], tmp_path).stdout
    simulated = simulate(simulator, tmp_path, design, widths)
    m = int(design[design.index("-m") + 1])
    l = int(design[design.index("-l") + 1])
    assert len(model.splitlines()) == (count + 2 * l) * m
    assert simulated == model
    if label == "saturate":
        assert {"127", "-128"} <= set(model.splitlines())
