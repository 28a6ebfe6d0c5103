"""The Python module against the programs: the same numbers, the same bytes.

Run by CTest with PYTHONPATH at the build's python/ directory, and with
RRCDESIGN_BINARY (the dialogue program) and RRC_BINARY (rrc, when built) in
the environment.
"""

import ast
import collections
import concurrent.futures
import copy
import fractions
import itertools
import json
import math
import os
import pathlib
import pickle
import signal
import subprocess
import sys
import time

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


def directory_state(path):
    """Every entry under `path`: a link's target, a file's mode and bytes."""
    state = {}
    for entry in sorted(path.rglob("*")):
        name = str(entry.relative_to(path))
        if entry.is_symlink():
            state[name] = ("link", os.readlink(entry))
        elif entry.is_dir():
            state[name] = ("dir",)
        else:
            state[name] = (oct(entry.stat().st_mode & 0o7777), entry.read_bytes())
    return state


def old_file(path, mode=0o644):
    path.write_bytes(b"old\n")
    path.chmod(mode)


SAME_FILE = {
    "symbolic link": (lambda d: (old_file(d / "t"), (d / "k").symlink_to("t")), ("t", "s", "k")),
    "dangling link": (lambda d: (d / "k").symlink_to("t"), ("t", "k", "r")),
    "hard link": (lambda d: (old_file(d / "t"), os.link(d / "t", d / "h")), ("l", "t", "h")),
    "linked directory": (lambda d: ((d / "real").mkdir(), (d / "d").symlink_to("real")), ("real/x", "s", "d/x")),
    "dot dot": (lambda d: (d / "sub").mkdir(), ("x", "sub/../x", "r")),
}


@pytest.mark.parametrize("case", SAME_FILE)
def test_write_files_refuses_one_file_under_two_names_before_writing(tmp_path, case):
    set_up, names = SAME_FILE[case]
    set_up(tmp_path)
    before = directory_state(tmp_path)
    with pytest.raises(ValueError, match="is the same file as"):
        rrcdesign.design(2400, 2, 2, 0.5).write_files(*(tmp_path / name for name in names))
    assert directory_state(tmp_path) == before


@pytest.mark.parametrize("m, l, message", [
    (2, 501, "-l: the subfilter file's index j < 2L must fit its three digits: L at most 500 when M*L > 512"),
    (1001, 1, "-m: the subfilter file's index i < M must fit its three digits: M at most 1000 when M*L > 512"),
])
def test_write_files_refuses_a_design_whose_indices_do_not_fit_the_fields(tmp_path, m, l, message):
    # rrc design's refusal: the subfilter file would hold *** for the indices.
    with pytest.raises(ValueError) as raised:
        rrcdesign.design(2400, m, l, 0.25).write_files(*(tmp_path / name for name in "lsr"))
    assert str(raised.value) == message
    assert list(tmp_path.iterdir()) == []


def test_write_files_keeps_the_old_set_when_one_cannot_be_written(tmp_path):
    for name in "abc":
        old_file(tmp_path / name)
    before = directory_state(tmp_path)
    with pytest.raises(FileNotFoundError):
        rrcdesign.design(2400, 2, 2, 0.5).write_files(tmp_path / "a", tmp_path / "missing" / "b", tmp_path / "c")
    assert directory_state(tmp_path) == before


def test_write_files_beyond_the_size_limit_keeps_the_old_set(tmp_path):
    # In a process of its own, whose file-size limit lets the list and
    # subfilter files (51250 and 39055 bytes) through but not the response
    # file (210166 bytes).
    for name in "abc":
        old_file(tmp_path / name)
    before = directory_state(tmp_path)
    script = (
        "import errno, resource, sys, rrcdesign\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))\n"
        "try:\n"
        "    rrcdesign.design(2400, 16, 32, 0.25).write_files('a', 'b', 'c')\n"
        "except OSError as error:\n"
        "    sys.exit(0 if error.errno == errno.EFBIG and error.filename == 'c' else 3)\n"
        "sys.exit(4)\n"
    )
    subprocess.run([sys.executable, "-c", script], cwd=tmp_path, check=True)
    assert directory_state(tmp_path) == before


def test_write_files_keeps_the_mode_of_the_files_it_replaces(tmp_path):
    old_file(tmp_path / "a", 0o600)
    old_file(tmp_path / "b", 0o755)
    rrcdesign.design(2400, 2, 2, 0.5).write_files(tmp_path / "a", tmp_path / "b", tmp_path / "c")
    modes = {name: mode for name, (mode, *_) in directory_state(tmp_path).items()}
    assert modes == {"a": "0o600", "b": "0o755", "c": oct(0o666 & ~current_umask())}


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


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
@pytest.mark.parametrize("form, name", [("c", "INT8_MAX"), ("c", "main"), ("vhdl", "Signal"), ("sv", "logic")])
def test_export_refuses_the_names_rrc_refuses(form, name):
    values = ["--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"]
    refused = subprocess.run([RRC, "export", *values, "--bits", "16", "--format", form, "--name", name],
                             capture_output=True, text=True)
    assert refused.returncode == 2
    with pytest.raises(ValueError) as raised:
        rrcdesign.design(2400.0, 4, 8, 0.25).export(form, bits=16, name=name)
    assert refused.stderr == "rrc: --name: " + str(raised.value) + "\n"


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
    # numpy's truth values have __index__, and are refused all the same.
    (2400.0, numpy.bool_(True), 8, 0.25), (2400.0, 4, numpy.array(True), 0.25), (True, 4, 8, 0.25),
    (2400.0, 4, 8, numpy.bool_(False)),
    # A real is no integer, whatever its value; an array of one is no scalar.
    (2400.0, numpy.float64(4.0), 8, 0.25), (2400.0, numpy.array(4.0), 8, 0.25), (2400.0, numpy.array([4]), 8, 0.25),
    (numpy.array([2400.0]), 4, 8, 0.25), (2400.0, 4, 8, b"0.25"),
])
def test_wrong_types_raise_type_error(arguments):
    with pytest.raises(TypeError):
        rrcdesign.design(*arguments)


class Index:
    """An integer only by its __index__, as a user's type may be."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Real:
    """A real only by its __float__."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


# Each of these is the design of 2400.0, 4, 8, 0.25.
@pytest.mark.parametrize("arguments", [
    (numpy.float32(2400), numpy.int64(4), numpy.int16(8), numpy.float64(0.25)),
    (numpy.array(2400.0), numpy.array(4), numpy.array(8, dtype=numpy.uint8), numpy.array(0.25, dtype=numpy.float32)),
    (numpy.int32(2400), numpy.uint64(4), Index(8), numpy.float16(0.25)),
    (Real(2400.0), Index(4), numpy.array(Index(8), dtype=object), fractions.Fraction(1, 4)),
    (numpy.longdouble(2400), 4, 8, numpy.array(numpy.float64(0.25))),
])
def test_numbers_as_numpy_and_python_give_them(arguments):
    expected = rrcdesign.design(2400.0, 4, 8, 0.25)
    got = rrcdesign.design(*arguments)
    assert got == expected and got.taps.tobytes() == expected.taps.tobytes()
    assert type(got.m) is int and type(got.fs) is float


def test_a_single_precision_value_is_taken_as_it_is():
    assert rrcdesign.design(numpy.float32(2400.1), 4, 8, numpy.float32(0.35)) == rrcdesign.design("2400.1", 4, 8, "0.35")


# The integer arguments of the methods and of sweep take the same numbers,
# and refuse bool and reals alike.
@pytest.mark.parametrize("call", [
    lambda d, n: d.quantize(n), lambda d, n: d.quantize(16, frac=n), lambda d, n: d.figures(bits=n),
    lambda d, n: d.export("c", bits=n), lambda d, n: rrcdesign.sweep(2400, 4, 8, 0.25, jobs=n),
])
def test_integer_options_take_numpy_integers(call):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    expected = call(d, 12)
    for value in (numpy.int64(12), numpy.array(12), Index(12)):
        got = call(d, value)
        assert numpy.array_equal(got, expected) if isinstance(got, numpy.ndarray) else got == expected
    for wrong in (True, numpy.bool_(True), 12.0, numpy.float64(12), "12"):
        with pytest.raises(TypeError):
            call(d, wrong)


@pytest.mark.parametrize("m, l, alpha", [
    (numpy.array([2, 4]), numpy.arange(4, 13, 4), numpy.linspace(0.0, 1.0, 3)),
    (range(2, 5, 2), (4, 8, 12), numpy.array([0.0, 0.5, 1.0], dtype=numpy.float32)),
    (numpy.array(["2", "4"]), [numpy.int8(4), Index(8), numpy.array(12)], [0, fractions.Fraction(1, 2), 1]),
    (collections.deque([2, 4]), numpy.array([[4, 8, 12]]).ravel(), (numpy.float64(x) for x in (0.0, 0.5, 1.0))),
])
def test_sweep_takes_arrays_and_any_sequence(m, l, alpha):
    assert rrcdesign.sweep(2400.0, m, l, alpha, jobs=2) == rrcdesign.sweep(2400.0, "2,4", "4:12:4", "0:1:0.5", jobs=2)


@pytest.mark.parametrize("changed", [{"m": numpy.array([[2, 4]])}, {"alpha": [True]}, {"l": numpy.array([4.0])}])
def test_sweep_refuses_what_is_no_list_of_numbers(changed):
    arguments = {"fs": 2400.0, "m": 4, "l": 8, "alpha": 0.25, **changed}
    with pytest.raises(TypeError):
        rrcdesign.sweep(**arguments)


@pytest.mark.parametrize("values", DESIGNS)
def test_designs_pickle_and_compare_by_their_values(values):
    d = rrcdesign.design(*values)
    for again in (pickle.loads(pickle.dumps(d)), copy.deepcopy(d), rrcdesign.design(**d.values),
                  rrcdesign.design(*values)):
        assert again == d and not again != d and hash(again) == hash(d)
        assert again.taps.tobytes() == d.taps.tobytes() and again.levels_db.tobytes() == d.levels_db.tobytes()
    assert d.values == dict(zip(("fs", "m", "l", "alpha"), (d.fs, d.m, d.l, d.alpha)))
    assert d != values and len({d, rrcdesign.design(*values)}) == 1


# A choice named, even the default, is named in the exports' stamps too.
@pytest.mark.parametrize("changed", [{"fs": 4800.0}, {"m": 8}, {"l": 4}, {"alpha": 0.5}, {"alpha": 0.2500001},
                                     {"window": "hamming"}, {"window": "kaiser", "beta": 8.0},
                                     {"shape": "full"}, {"normalise": "energy"}])
def test_designs_of_other_values_differ(changed):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    other = rrcdesign.design(**{**d.values, **changed})
    assert other != d and not other == d
    again = pickle.loads(pickle.dumps(other))
    assert again == other and hash(again) == hash(other) and rrcdesign.design(**other.values) == other
    assert again.export("csv") == other.export("csv") and again.taps.tobytes() == other.taps.tobytes()


@pytest.mark.parametrize("name", ["t", "taps", "polyphase", "frequencies", "levels_db"])
def test_arrays_are_kept_and_read_only(name):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    array = getattr(d, name)
    assert getattr(d, name) is array and not array.flags.writeable
    with pytest.raises(ValueError):
        array[0] = 1.0
    assert pickle.loads(pickle.dumps(d)).__getattribute__(name).tobytes() == array.tobytes()


def test_jupyter_shows_the_values_and_the_figures():
    import html.parser

    class Cells(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.rows, self.captions, self.text = [], [], None

        def handle_starttag(self, tag, attributes):
            if tag == "tr":
                self.rows.append([])
            if tag in ("th", "td", "caption"):
                self.text = ""

        def handle_endtag(self, tag):
            if tag in ("th", "td"):
                self.rows[-1].append(self.text)
            if tag == "caption":
                self.captions.append(self.text)
            if tag in ("th", "td", "caption"):
                self.text = None

        def handle_data(self, data):
            if self.text is not None:
                self.text += data

    d = rrcdesign.design(2400.0, 1, 8, 0.0)  # figures without a value, too
    cells = Cells()
    cells.feed(d._repr_html_())
    shown = {name: ast.literal_eval(text) if text != "none" else None for name, text in cells.rows}
    assert cells.captions == ["rrcdesign.Design", "figures"]
    assert len(cells.rows) == len(d.values) + len(d.figures())
    assert shown == {**d.figures(), **d.values} and None in shown.values()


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
    # One row at a time, on any number of threads (more than the rows, or
    # fewer than their window), the same rows in the same order.
    for jobs in (1, 3, 256):
        assert list(rrcdesign.sweep_rows(2400.0, (m for m in (2, 4)), range(4, 13, 4), "0:1:0.5", jobs=jobs)) == one
    assert list(rrcdesign.sweep_rows(2400.0, 1, 8193, 0.25)) == []  # every combination left out
    rows = rrcdesign.sweep_rows(2400.0, 4, "1:128:1", "0:1:0.25", jobs=2)
    first = next(rows)
    assert (first["m"], first["l"], first["alpha"]) == (4, 1, 0.0)
    rows.close()  # stops the threads; no row follows
    assert list(rows) == []


def pulled(values, log):
    """The values, each noted in `log` as it is taken."""
    for value in values:
        log.append(value)
        yield value


SWEEP = (2400.0, 4, 8, 0.25)
ENDLESS = "endless"  # replaced by a counted endless iterator


@pytest.mark.parametrize("function", ["sweep", "sweep_rows"])
@pytest.mark.parametrize("changed, error, message", [
    ({"m": b"\x04\x08"}, TypeError, "-m must be a str, a value or an iterable of values, not bytes"),
    ({"alpha": bytearray(b"0")}, TypeError, "--alpha must be a str, a value or an iterable of values, not bytearray"),
    ({"l": [8, b"8"]}, TypeError, "-l values must be ints or strs, not bytes"),
    ({"m": 4.0}, TypeError, "-m values must be ints or strs, not float"),
    ({"l": range(1, 100002)}, ValueError, "-l: more than 100000 values"),
    ({"alpha": ENDLESS}, ValueError, "--alpha: more than 100000 values"),
    ({"m": "1:512:1", "l": "1:512:1", "alpha": "0:1:0.01"}, ValueError,
     "--alpha: the sweep has more than 10000000 combinations"),
    ({"m": [4, 0]}, ValueError, "-m: M must be at least 1"),
    ({"jobs": 0}, ValueError, "jobs must lie within [1, 256]"),
    ({"jobs": 257}, ValueError, "jobs must lie within [1, 256]"),
    ({"jobs": 2**70}, ValueError, "jobs must lie within [1, 256]"),
    ({"jobs": True}, TypeError, "jobs must be an int or None, not bool"),
    ({"jobs": "2"}, TypeError, "jobs must be an int or None, not str"),
])
def test_sweep_refusals(function, changed, error, message):
    arguments = dict(zip(("fs", "m", "l", "alpha"), SWEEP)) | changed
    taken = []
    if arguments["alpha"] is ENDLESS:
        arguments["alpha"] = pulled(itertools.count(), taken)
    with pytest.raises(error) as raised:
        getattr(rrcdesign, function)(**arguments)  # sweep_rows refuses when called, before any row
    assert str(raised.value) == message
    if changed.get("alpha") is ENDLESS:
        assert len(taken) == 100001  # read to one past the cap, no further


@pytest.mark.parametrize("call, message", [
    (lambda d: d.export("csv", frac=3), "frac needs bits"),
    (lambda d: d.export("json", rounding="floor"), "rounding needs bits"),
    (lambda d: d.export("c", overflow="saturate"), "overflow needs bits"),
    (lambda d: d.figures(rounding="nearest-even"), "rounding needs bits"),
    (lambda d: d.figures(frac=0), "frac needs bits"),
])
def test_quantisation_options_need_bits(call, message):
    with pytest.raises(ValueError) as raised:
        call(rrcdesign.design(*SWEEP))
    assert str(raised.value) == message


INTERRUPTED_SWEEP = """
import json, os, sys, time
import rrcdesign

threads = len(os.listdir("/proc/self/task"))
print("started", flush=True)
try:
    if sys.argv[1] == "sweep":
        rrcdesign.sweep(2400.0, 16, 32, "0:1:0.0001", jobs=8)
    else:
        for row in rrcdesign.sweep_rows(2400.0, 16, 32, "0:1:0.0001", jobs=8):
            pass
except KeyboardInterrupt:
    caught = time.monotonic()
    print(json.dumps({"caught": caught, "threads": len(os.listdir("/proc/self/task")), "before": threads}))
"""


@pytest.mark.parametrize("function", ["sweep", "sweep_rows"])
def test_control_c_stops_a_sweep_at_once(tmp_path, function):
    # The largest designs (M*L = 512), the slowest for the threads to give
    # up; 0.3 s after the sweep starts, they are all busy.
    script = tmp_path / "interrupted.py"
    script.write_text(INTERRUPTED_SWEEP)
    child = subprocess.Popen([sys.executable, str(script), function], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.3)
        sent = time.monotonic()  # CLOCK_MONOTONIC: the same clock in both processes
        child.send_signal(signal.SIGINT)
        printed, _ = child.communicate(timeout=20)
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0
    outcome = json.loads(printed)
    assert outcome["caught"] - sent < 0.5
    assert outcome["threads"] == outcome["before"]  # every worker joined


def resident_bytes():
    return int(pathlib.Path("/proc/self/statm").read_text().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_sweep_rows_keep_no_rows():
    # 100,000 rows: held as their text they would take 30 MB, as dicts more
    # than 150 MB. Taken one at a time, the memory grows by about 1 MB (the
    # workers' storage), counted from before the sweep starts.
    list(rrcdesign.sweep_rows(2400.0, 1, 1, 0.5))  # the json module and the allocator's arenas
    start = resident_bytes()
    rows = rrcdesign.sweep_rows(2400.0, "1,2", "1,2", "0:1:0.00004", jobs=4)
    for count, row in enumerate(rows, 1):
        if count % 10000 == 0:
            assert resident_bytes() - start < 8 << 20, count
    assert count == 2 * 2 * 25001 and (row["m"], row["l"], row["alpha"]) == (2, 2, 1.0)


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
    assert {name for name in dir(rrcdesign.Design) if not name.startswith("_")} == {
        name for name in members if not name.startswith("_")}
    for name in rrcdesign.__all__:
        assert getattr(rrcdesign, name).__doc__ or name == "__version__"


# The panels in the order the axes take them, as their titles begin.
PANEL_TITLES = ["Impulse response (65 taps)", "Magnitude response", "Eye diagram of the matched pair", "Zoom"]


@pytest.mark.parametrize("count, shape", [(None, None), (1, None), (1, (1,)), (2, (2,)), (3, (3,)), (4, (2, 2))])
def test_plot_draws_rrcplots_panels_into_the_axes_given(count, shape):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    if count is None:
        figure = d.plot()
        axes = [figure.axes[i] for i in (0, 2, 1, 3)]  # rrcplot's 2 x 2: taps and eye above
    else:
        figure, given = pyplot.subplots(1, count, squeeze=False)
        given = given.ravel()
        axes = list(given)
        assert d.plot(given[0] if shape is None else given.reshape(shape).tolist() if count < 4 else
                      given.reshape(shape)) is figure
    assert [a.get_title()[:len(t)] for a, t in zip(axes, PANEL_TITLES)] == PANEL_TITLES[:len(axes)]
    if len(axes) > 1:
        assert len(axes[1].lines[0].get_xdata()) == 326  # the response file's points
    if len(axes) > 2:
        # rrcplot's eye: its traces of seed 1, in one line broken by NaN.
        time, traces = rrcdesign.rrc_drawing.eye_traces(d.taps, d.m, 1)
        drawn = axes[2].lines[0].get_ydata()
        assert numpy.array_equal(drawn[~numpy.isnan(drawn)], numpy.concatenate(traces))
    pyplot.close("all")


def test_plot_of_the_full_shape_draws_the_eye_of_the_pulse_itself():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    d = rrcdesign.design(2400.0, 4, 8, 0.25, shape="full")
    eye = d.plot().axes[1]
    assert eye.get_title().startswith("Eye diagram of the pulse itself")
    time, traces = rrcdesign.rrc_drawing.eye_traces(d.taps, d.m, 1, pulse_alone=True)
    drawn = eye.lines[0].get_ydata()
    assert numpy.array_equal(drawn[~numpy.isnan(drawn)], numpy.concatenate(traces))
    pyplot.close("all")


@pytest.mark.parametrize("count", [0, 5])
def test_plot_refuses_too_few_or_many_axes(count):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    axes = [pyplot.figure().add_subplot() for _ in range(count)]
    with pytest.raises(ValueError, match="1 to 4"):
        rrcdesign.design(2400.0, 4, 8, 0.25).plot(axes)
    pyplot.close("all")


# A design is its taps until something asks for more: whatever is asked
# first, the rest is the same bits.
@pytest.mark.parametrize("first", ["figures", "export", "shape", "levels_db", "polyphase"])
def test_the_rest_of_a_design_is_the_same_whatever_is_asked_first(first, tmp_path):
    fresh = rrcdesign.design(2400.0, 8, 16, 0.35)
    d = rrcdesign.design(2400.0, 8, 16, 0.35)
    {"figures": lambda: d.figures(), "export": lambda: d.export("csv"), "shape": lambda: d.shape([1.0, -1.0]),
     "levels_db": lambda: d.levels_db, "polyphase": lambda: d.polyphase}[first]()
    for name in ("t", "polyphase", "frequencies", "levels_db"):
        assert getattr(d, name).tobytes() == getattr(fresh, name).tobytes(), name
    assert d.figures() == fresh.figures() and d.export("json") == fresh.export("json")
