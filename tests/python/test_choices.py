"""The designer's choices (window, shape, normalisation) against numpy.

Each window and shape is computed here again, independently, with numpy's
own pi, cosine and Bessel function (numpy.i0, a Chebyshev expansion), and
compared with the library's taps:
- the root shape within 2e-6 of the largest tap: the library rounds the
  pulse to single precision and uses single-precision pi, as the dialogue
  program does;
- the full shape within 1e-13 of the largest tap (double throughout), and
  next to its removable singularity within the formula's own condition;
- the windows themselves (full shape, whose pulse is double) within 1e-13.
The normalisations are checked exactly, with fractions.
"""

import fractions
import json
import os
import subprocess

import numpy
import pytest

import rrcdesign

DESIGNS = [
    (2400.0, 4, 8, 0.25),   # root singular at t = +-1, full at t = +-2
    (2400.0, 2, 3, 1.0),    # full singular at t = +-1/2
    (1000.0, 3, 5, 0.35),
    (9600.0, 8, 4, 0.5),    # full singular at t = +-1, a whole symbol
    (2400.0, 1, 16, 0.0),
    (2400.0, 16, 32, 0.2),
]

WINDOWS = ["hamming", "rectangular", "hann", "blackman", "kaiser:0", "kaiser:4", "kaiser:8", "kaiser:50"]


def times(m, l):
    n = m * l
    return numpy.arange(-n, n + 1, dtype=numpy.float64) / numpy.float64(numpy.float32(m))


def numpy_window(name, n):
    """The window over the 2N+1 taps with period 2N+1."""
    size = 2 * n + 1
    k = numpy.arange(-n, n + 1, dtype=numpy.float64)
    x = 2.0 * numpy.pi * k / size
    if name == "hamming":
        # The dialogue's single-precision constants, 2 pi among them.
        x = k * float(numpy.float32(6.28318531)) / size
        return float(numpy.float32(0.54)) + float(numpy.float32(0.46)) * numpy.cos(x)
    if name == "rectangular":
        return numpy.ones(size)
    if name == "hann":
        return 0.5 + 0.5 * numpy.cos(x)
    if name == "blackman":
        return 0.42 + 0.5 * numpy.cos(x) + 0.08 * numpy.cos(2.0 * x)
    beta = float(name.split(":")[1])
    return numpy.i0(beta * numpy.sqrt(1.0 - (2.0 * k / size) ** 2)) / numpy.i0(beta)


def numpy_root(t, alpha):
    """The square-root raised cosine, unit symbol period."""
    out = numpy.empty_like(t)
    for i, x in enumerate(t):
        if x == 0.0:
            out[i] = 1.0 - alpha + 4.0 * alpha / numpy.pi
        elif alpha > 0.0 and abs(abs(4.0 * alpha * x) - 1.0) < 1e-9:
            a = numpy.pi / (4.0 * alpha)
            out[i] = alpha / numpy.sqrt(2.0) * ((1.0 + 2.0 / numpy.pi) * numpy.sin(a) +
                                                (1.0 - 2.0 / numpy.pi) * numpy.cos(a))
        else:
            out[i] = ((numpy.sin(numpy.pi * x * (1.0 - alpha)) +
                       4.0 * alpha * x * numpy.cos(numpy.pi * x * (1.0 + alpha))) /
                      (numpy.pi * x * (1.0 - (4.0 * alpha * x) ** 2)))
    return out


def numpy_full(t, alpha):
    """The raised cosine, unit symbol period, g(0) = 1."""
    out = numpy.empty_like(t)
    for i, x in enumerate(t):
        if alpha > 0.0 and abs(abs(2.0 * alpha * x) - 1.0) < 1e-9:
            out[i] = numpy.pi / 4.0 * numpy.sinc(x)
        else:
            out[i] = numpy.sinc(x) * numpy.cos(numpy.pi * alpha * x) / (1.0 - (2.0 * alpha * x) ** 2)
    return out


def split(window):
    """design()'s keywords for a window name."""
    if window.startswith("kaiser:"):
        return {"window": "kaiser", "beta": float(window.split(":")[1])}
    return {"window": window}


@pytest.mark.parametrize("values", DESIGNS)
@pytest.mark.parametrize("window", WINDOWS)
def test_each_window_and_shape_matches_numpy(values, window):
    fs, m, l, alpha = values
    alpha32 = float(numpy.float32(alpha))
    t = times(m, l)
    w = numpy_window(window, m * l)
    root = rrcdesign.design(fs, m, l, alpha, shape="root", **split(window)).taps
    expected_root = numpy_root(t, alpha32) * w
    assert numpy.max(numpy.abs(root - expected_root)) <= 2e-6 * numpy.max(numpy.abs(expected_root))
    full = rrcdesign.design(fs, m, l, alpha, shape="full", **split(window)).taps
    expected_full = numpy_full(t, alpha32) * w
    # Next to the removable singularity, within d = |1 - |2 ALPHA t|| of it
    # but beyond EPS, the formula itself loses about 1e-16 / d relative in
    # any double computation: allowed for, as the condition of the formula.
    d = numpy.abs(1.0 - numpy.abs(2.0 * alpha32 * t))
    conditioned = 1e-15 / numpy.maximum(d, 1e-9) * numpy.abs(expected_full)
    assert numpy.all(numpy.abs(full - expected_full) <= 1e-13 + conditioned)
    # The window alone: the full shape's taps over its bare pulse.
    bare = rrcdesign.design(fs, m, l, alpha, shape="full", window="rectangular").taps
    nonzero = numpy.abs(bare) > 1e-3
    assert numpy.max(numpy.abs(full[nonzero] / bare[nonzero] - w[nonzero])) <= 1e-13


def test_defaults_and_named_defaults_give_todays_bits():
    today = rrcdesign.design(2400.0, 4, 8, 0.25)
    named = rrcdesign.design(2400.0, 4, 8, 0.25, window="hamming", shape="root", normalise="none")
    assert today.taps.tobytes() == named.taps.tobytes()
    assert today.levels_db.tobytes() == named.levels_db.tobytes()
    assert repr(today) == "<rrcdesign.Design fs=2400.0 m=4 l=8 alpha=0.25>"
    assert repr(named) == ("<rrcdesign.Design fs=2400.0 m=4 l=8 alpha=0.25 window=hamming shape=root "
                           "normalise=none>")
    kaiser = rrcdesign.design(2400.0, 4, 8, 0.25, window="kaiser", beta=8)
    assert (kaiser.window, kaiser.pulse_shape, kaiser.normalise) == ("kaiser:8.0", "root", "none")
    assert rrcdesign.design(2400.0, 4, 8, 0.25, window="kaiser:8").taps.tobytes() == kaiser.taps.tobytes()


@pytest.mark.parametrize("values", DESIGNS)
@pytest.mark.parametrize("shape", ["root", "full"])
@pytest.mark.parametrize("window", ["hamming", "kaiser:8", "blackman"])
def test_normalisations_hold_exactly_as_stated(values, shape, window):
    fs, m, l, alpha = values
    plain = rrcdesign.design(fs, m, l, alpha, shape=shape, **split(window)).taps
    energy = rrcdesign.design(fs, m, l, alpha, shape=shape, normalise="energy", **split(window)).taps
    total = sum(fractions.Fraction(float(g)) ** 2 for g in energy)
    # Within 4 ulps of 1 (an ulp of 1 is 2^-52); the stated bound is 5 * 2^-53.
    assert abs(total - 1) <= fractions.Fraction(5, 2 ** 53)
    dc = rrcdesign.design(fs, m, l, alpha, shape=shape, normalise="dc", **split(window)).taps
    assert abs(sum(fractions.Fraction(float(g)) for g in dc) - 1) <= fractions.Fraction(len(dc), 2 ** 52)
    peak = rrcdesign.design(fs, m, l, alpha, shape=shape, normalise="peak", **split(window)).taps
    n = m * l
    assert peak[n] == 1.0
    # Each tap is the plain tap divided by the scale, correctly rounded.
    assert numpy.array_equal(peak, plain / plain[n])


@pytest.mark.parametrize("values", DESIGNS)
@pytest.mark.parametrize("window", WINDOWS)
def test_full_shape_is_nyquist_exactly(values, window):
    fs, m, l, alpha = values
    for normalise in ["none", "energy"]:
        taps = rrcdesign.design(fs, m, l, alpha, shape="full", normalise=normalise, **split(window)).taps
        n = m * l
        assert all(taps[n + j * m] == 0.0 for j in range(-l, l + 1) if j != 0)
        assert taps[n] != 0.0


def test_full_shape_measures_the_pulses_own_isi():
    root = rrcdesign.design(2400.0, 4, 8, 0.25).figures()
    full = rrcdesign.design(2400.0, 4, 8, 0.25, shape="full").figures()
    assert "isi_of" not in root
    assert rrcdesign.design(2400.0, 4, 8, 0.25, shape="root").figures()["isi_of"] == "matched pair"
    assert full["isi_of"] == "pulse"
    assert full["isi_peak_db"] is None


@pytest.mark.parametrize("keywords, message", [
    ({"window": "triangle"}, "--window: 'triangle' is not a window (hamming, rectangular, hann, blackman, "
                             "kaiser:BETA)"),
    ({"window": "kaiser"}, "--window: kaiser needs its beta: kaiser:BETA, e.g. kaiser:8"),
    ({"window": "kaiser", "beta": -1.0}, "--window: the Kaiser beta must lie within [0, 50]"),
    ({"window": "kaiser", "beta": float("nan")}, "--window: the Kaiser beta must lie within [0, 50]"),
    ({"window": "kaiser", "beta": float("inf")}, "--window: the Kaiser beta must lie within [0, 50]"),
    ({"window": "kaiser:50.5"}, "--window: the Kaiser beta must lie within [0, 50]"),
    ({"window": "hann", "beta": 4.0}, "--window: only the Kaiser window takes a beta"),
    ({"shape": "half"}, "--shape: 'half' is not a shape (root, full)"),
    ({"normalise": "unit"}, "--normalise: 'unit' is not a normalisation (none, energy, dc, peak)"),
])
def test_refused_choices_raise_rrcs_text(keywords, message):
    with pytest.raises(ValueError) as raised:
        rrcdesign.design(2400.0, 4, 8, 0.25, **keywords)
    assert str(raised.value) == message


RRC = os.environ.get("RRC_BINARY")


@pytest.mark.skipif(not RRC, reason="rrc is not built")
@pytest.mark.parametrize("options, keywords", [
    ([], {}),
    (["--window", "kaiser:8", "--shape", "full", "--normalise", "energy"],
     {"window": "kaiser", "beta": 8.0, "shape": "full", "normalise": "energy"}),
    (["--window", "hann", "--normalise", "dc"], {"window": "hann", "normalise": "dc"}),
    (["--window", "rectangular", "--normalise", "peak"], {"window": "rectangular", "normalise": "peak"}),
    (["--window", "blackman", "--shape", "full"], {"window": "blackman", "shape": "full"}),
])
def test_rrc_and_python_give_the_same_bits(tmp_path, options, keywords):
    path = tmp_path / "taps.npy"
    subprocess.run([RRC, "export", "--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25", "--format", "npy",
                    "-o", str(path)] + options, check=True)
    d = rrcdesign.design(2400.0, 16, 32, 0.25, **keywords)
    assert numpy.load(path).tobytes() == d.taps.tobytes()
    figures = subprocess.run([RRC, "figures", "--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25", "--json"]
                             + options, check=True, capture_output=True, text=True).stdout
    assert d.figures() == json.loads(figures)
    stamped = subprocess.run([RRC, "export", "--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25", "--format",
                              "c"] + options, check=True, capture_output=True).stdout
    assert d.export("c") == stamped


def test_sweep_varies_the_choices_innermost_and_names_them():
    rows = rrcdesign.sweep(2400.0, "4,8", 8, [0.25, 0.5], window="hamming,kaiser:4,kaiser:8", shape=["root"])
    assert len(rows) == 2 * 2 * 3
    assert [(r["m"], r["alpha"], r["window"], r["shape"]) for r in rows[:4]] == [
        (4, 0.25, "hamming", "root"), (4, 0.25, "kaiser:4.0", "root"), (4, 0.25, "kaiser:8.0", "root"),
        (4, 0.5, "hamming", "root")]
    assert rows[4] == rrcdesign.design(2400.0, 4, 8, 0.5, window="kaiser", beta=4).figures()
    assert "window" not in rrcdesign.sweep(2400.0, 4, 8, 0.25)[0]
    with pytest.raises(ValueError) as raised:
        rrcdesign.sweep(2400.0, 4, 8, 0.25, normalise="energy,unit")
    assert str(raised.value) == "--normalise: 'unit' is not a normalisation (none, energy, dc, peak)"
    if RRC:
        json_rows = subprocess.run([RRC, "sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--shape",
                                   "root,full", "--normalise", "dc,peak", "--format", "json"],
                                  check=True, capture_output=True, text=True).stdout
        assert [json.loads(line) for line in json_rows.splitlines()] == rrcdesign.sweep(
            2400.0, 4, 8, 0.25, shape="root,full", normalise=["dc", "peak"])
