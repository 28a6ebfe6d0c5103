"""The Python module against the programs: the same numbers, the same bytes.

Run by CTest with PYTHONPATH at the build's python/ directory, and with
RRCDESIGN_BINARY (the dialogue program) and RRC_BINARY (rrc, when built) in
the environment.
"""

import ast
import concurrent.futures
import fractions
import json
import math
import os
import pathlib
import subprocess

import numpy
import pytest

import rrcdesign

DESIGNS = [
    (2400.0, 4, 8, 0.25),
    (2400.0, 16, 32, 0.25),
    (1.0, 4, 8, 0.0),
    (9600.0, 1, 1, 1.0),
    (2400.0, 1, 512, 0.5),
    (100000.0, 8, 3, 0.35),
    (1e-30, 2, 2, 0.75),
]

RRCDESIGN = os.environ.get("RRCDESIGN_BINARY")
RRC = os.environ.get("RRC_BINARY")


def rrc_exports():
    """Whether rrc has its export command."""
    if not RRC:
        return False
    listed = subprocess.run([RRC, "--help"], capture_output=True, text=True).stdout
    return any(line.split()[:1] == ["export"] for line in listed.splitlines())


def dialogue_files(tmp_path, fs, m, l, alpha):
    """The three files of the dialogue program for the values."""
    answers = f"l.txt\np.txt\nr.txt\n{fs!r}\n{m}\n{l}\n{alpha!r}\n"
    subprocess.run([RRCDESIGN], input=answers.encode(), cwd=tmp_path, check=True, stdout=subprocess.DEVNULL)
    return [(tmp_path / name).read_bytes() for name in ("l.txt", "p.txt", "r.txt")]


def printed_exactly(text, value):
    """Whether `text`, a number of the files, is `value` correctly rounded
    to as many significant digits as the text shows."""
    if float(text) == 0.0:
        return value == 0.0
    mantissa = text.lstrip("+-").split("E")[0]
    digits = len(mantissa.replace(".", "").lstrip("0"))
    return float(f"{value:.{digits - 1}e}") == float(text)


@pytest.mark.parametrize("values", DESIGNS)
def test_arrays_are_the_numbers_of_the_files(tmp_path, values):
    design = rrcdesign.design(*values)
    list_file, _, response_file = dialogue_files(tmp_path, *values)
    rows = [line.split() for line in list_file.decode().splitlines()]
    assert len(rows) == len(design.taps) == 2 * design.n + 1
    for (t_text, g_text), t, g in zip(rows, design.t, design.taps):
        assert printed_exactly(t_text, t) and printed_exactly(g_text, g), (t_text, g_text, t, g)
    points = [line.split() for line in response_file.decode().splitlines()]
    assert design.frequencies.dtype == numpy.float32 and design.levels_db.dtype == numpy.float64
    assert len(points) == len(design.frequencies) == len(design.levels_db)
    for (f_text, level_text), f, level in zip(points, design.frequencies, design.levels_db):
        assert printed_exactly(f_text, float(f)) and printed_exactly(level_text, level), (f_text, level_text)
    assert design.polyphase.shape == (design.m, 2 * design.l + 1)
    flat = design.polyphase.ravel()
    assert sorted(flat[flat != 0.0]) == sorted(design.taps[design.taps != 0.0])


@pytest.mark.parametrize("values", DESIGNS)
def test_write_files_gives_the_dialogue_bytes(tmp_path, values):
    expected = dialogue_files(tmp_path, *values)
    design = rrcdesign.design(*values)
    design.write_files(tmp_path / "a", tmp_path / "b", str(tmp_path / "c"))
    assert [(tmp_path / name).read_bytes() for name in "abc"] == expected


@pytest.mark.skipif(not RRC, reason="rrc is not built")
@pytest.mark.parametrize("values", DESIGNS[:4])
def test_figures_equal_rrc_figures(values):
    fs, m, l, alpha = values
    command = [RRC, "figures", "--fs", repr(fs), "-m", str(m), "-l", str(l), "--alpha", repr(alpha), "--json"]
    printed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    ours = rrcdesign.design(*values).figures()
    # The same doubles print as the same shortest strings.
    assert json.dumps(ours) == json.dumps(json.loads(printed))


def exact_round(g, frac, rounding):
    """R(g 2^F) in rational arithmetic."""
    x = fractions.Fraction(g) * 2**frac
    floor = math.floor(x)
    if rounding == "floor":
        return floor
    if rounding == "toward-zero":
        return math.trunc(x)
    rest = x - floor
    if rest != fractions.Fraction(1, 2):
        return floor + (rest > fractions.Fraction(1, 2))
    if rounding == "nearest-away":
        return floor + 1 if x > 0 else floor
    return floor + (floor % 2)


@pytest.mark.parametrize("rounding", ["nearest-even", "nearest-away", "floor", "toward-zero"])
def test_quantize_is_the_exact_rounding(rounding):
    design = rrcdesign.design(1.0, 4, 8, 0.0)  # g(0) = 1 + 2^-25: a tie at F = 24
    for bits, frac in ((16, None), (26, 24), (8, 5)):
        q = design.quantize(bits, frac, rounding, overflow="saturate")
        used = frac if frac is not None else json.loads(
            design.export("json", bits=bits, rounding=rounding, overflow="saturate"))["quantisation"]["frac"]
        low, high = -(2 ** (bits - 1)), 2 ** (bits - 1) - 1
        expected = [min(max(exact_round(g, used, rounding), low), high) for g in design.taps]
        assert q.tolist() == expected


@pytest.mark.skipif(not rrc_exports(), reason="rrc has no export command")
@pytest.mark.parametrize("rounding", ["nearest-even", "nearest-away", "floor", "toward-zero"])
def test_quantize_and_export_equal_rrc_export(rounding):
    design = rrcdesign.design(2400.0, 4, 8, 0.25)
    values = ["--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"]
    command = [RRC, "export", *values, "--bits", "12", "--rounding", rounding]
    for form in ("csv", "c", "vhdl"):
        printed = subprocess.run(command + ["--format", form], check=True, capture_output=True).stdout
        assert design.export(form, bits=12, rounding=rounding) == printed
    rows = [line.split(",") for line in
            design.export("csv", bits=12, rounding=rounding).decode().splitlines() if line[:1] not in ("#", "k")]
    assert design.quantize(12, rounding=rounding).tolist() == [int(row[-1]) for row in rows]


@pytest.mark.skipif(not rrc_exports(), reason="rrc has no export command")
@pytest.mark.parametrize("values", DESIGNS)
def test_taps_are_the_npy_export(tmp_path, values):
    fs, m, l, alpha = values
    design = rrcdesign.design(*values)
    command = [RRC, "export", "--fs", repr(fs), "-m", str(m), "-l", str(l), "--alpha", repr(alpha)]
    npy = subprocess.run(command + ["--format", "npy"], check=True, capture_output=True).stdout
    assert design.export("npy") == npy
    (tmp_path / "taps.npy").write_bytes(npy)
    loaded = numpy.load(tmp_path / "taps.npy")
    assert loaded.dtype == numpy.dtype("<f8") and loaded.tobytes() == design.taps.tobytes()
    polyphase = subprocess.run(command + ["--format", "json", "--layout", "polyphase"], check=True,
                               capture_output=True).stdout
    assert numpy.array(json.loads(polyphase)["g"]).tobytes() == design.polyphase.tobytes()


@pytest.mark.skipif(not rrc_exports(), reason="rrc has no export command")
@pytest.mark.parametrize("bits, frac, rounding", [(8, None, "nearest-even"), (16, None, "floor"), (12, 20, "toward-zero")])
def test_quantised_figures_equal_rrc_figures(bits, frac, rounding):
    command = [RRC, "figures", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--json",
               "--bits", str(bits), "--rounding", rounding] + ([] if frac is None else ["--frac", str(frac)])
    printed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    ours = rrcdesign.design(2400.0, 4, 8, 0.25).figures(bits, frac, rounding)
    assert json.dumps(ours) == json.dumps(json.loads(printed))
    assert (ours["quantised"]["clamped"] > 0) == (frac == 20)


@pytest.mark.parametrize("arguments, error", [
    ((0.0, 4, 8, 0.25), "--fs: FS must lie within"),
    (("2,400", 4, 8, 0.25), "--fs: '2,400' is not a decimal number"),
    ((2400.0, 0, 8, 0.25), "-m: M must be at least 1"),
    ((2400.0, "010", 0, 0.25), "-l: L must be at least 1"),
    ((2400.0, 128, 65, 0.25), "-l: M*L must be at most 8192"),
    ((2400.0, 4, 8, 1.5), "--alpha: ALPHA must lie within [0, 1]"),
    ((2400.0, 4, 8, 1e-40), "--alpha: ALPHA must not be subnormal"),
    ((2400.0, 4, 8, float("nan")), "--alpha: ALPHA must lie within [0, 1]"),
])
def test_refused_values_raise_value_error(arguments, error):
    with pytest.raises(ValueError) as raised:
        rrcdesign.design(*arguments)
    assert str(raised.value).startswith(error)


@pytest.mark.parametrize("arguments", [
    (None, 4, 8, 0.25), (2400.0, 4.0, 8, 0.25), (2400.0, True, 8, 0.25), (2400.0, 4, 8, [0.25]),
])
def test_wrong_types_raise_type_error(arguments):
    with pytest.raises(TypeError):
        rrcdesign.design(*arguments)


def test_text_and_float_values():
    # A str is read as rrc reads it; a float is rounded once to single.
    assert rrcdesign.design("2400.1", "04", 8, "0.25").fs == float(numpy.float32(2400.1))
    assert rrcdesign.design(2400.1, 4, 8, 0.25).fs == float(numpy.float32(2400.1))
    with pytest.raises(ValueError):
        rrcdesign.design(2400.0, 4, 8, 0.25).quantize(1)
    with pytest.raises(ValueError, match="rounding"):
        rrcdesign.design(2400.0, 4, 8, 0.25).quantize(16, rounding="up")
    with pytest.raises(ValueError, match="tap -32"):
        rrcdesign.design(2400.0, 4, 8, 0.25).quantize(4, frac=20)


def test_sweep_rows_do_not_depend_on_jobs():
    one = rrcdesign.sweep(2400.0, "2,4", "4:12:4", "0:1:0.5", jobs=1)
    two = rrcdesign.sweep("2400", [2, 4], [4, 8, 12], [0.0, 0.5, 1.0], jobs=2)
    assert one == two
    assert len(one) == 2 * 3 * 3
    assert [(row["m"], row["l"], row["alpha"]) for row in one[:4]] == [(2, 4, 0.0), (2, 4, 0.5), (2, 4, 1.0),
                                                                     (2, 8, 0.0)]
    assert rrcdesign.sweep(2400.0, 1, "8,8193", 0.25) == rrcdesign.sweep(2400.0, 1, 8, 0.25)  # 8193 > 8192


def test_designs_on_threads_are_the_same():
    values = [DESIGNS[i % 3] for i in range(12)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        designs = list(pool.map(lambda v: rrcdesign.design(*v), values))
    for v, d in zip(values, designs):
        alone = rrcdesign.design(*v)
        assert d.taps.tobytes() == alone.taps.tobytes() and d.levels_db.tobytes() == alone.levels_db.tobytes()


def test_stub_names_every_public_attribute():
    stub = pathlib.Path(rrcdesign.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    names = {node.name for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    names |= {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    members = {node.name for c in tree.body if isinstance(c, ast.ClassDef) and c.name == "Design"
               for node in c.body if isinstance(node, ast.FunctionDef)}
    assert {name for name in rrcdesign.__all__} <= names
    assert {name for name in dir(rrcdesign.Design) if not name.startswith("_")} == members
    for name in rrcdesign.__all__:
        assert getattr(rrcdesign, name).__doc__ or name == "__version__"


def test_plot_draws_both_responses():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    figure = rrcdesign.design(2400.0, 4, 8, 0.25).plot()
    impulse, magnitude = figure.axes[:2]
    assert impulse.get_title().startswith("Impulse response (65 taps)")
    assert len(magnitude.lines[0].get_xdata()) == 326
