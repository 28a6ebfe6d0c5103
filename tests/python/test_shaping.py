"""Shaping and matched filtering, in float and bit-true, against numpy and
exact Python integers; the eye and the EVM on signals whose answers are
known."""

import fractions
import math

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
    (2400.0, 8, 16, 0.2),
]
ROUNDINGS = ["nearest-even", "nearest-away", "floor", "toward-zero"]


def upsampled(symbols, m):
    out = numpy.zeros(len(symbols) * m, dtype=symbols.dtype)
    out[::m] = symbols
    return out


@pytest.mark.parametrize("values", DESIGNS)
def test_shape_is_the_convolution_of_the_upsampled_symbols(values):
    d = rrcdesign.design(*values)
    rng = numpy.random.default_rng(7)
    real = rng.standard_normal(37)
    complex_symbols = rng.choice([-1.0, 1.0], 23) + 1j * rng.choice([-3.0, -1.0, 1.0, 3.0], 23)
    for symbols in (real, complex_symbols):
        shaped = d.shape(symbols)
        reference = numpy.convolve(upsampled(symbols, d.m), d.taps)
        assert shaped.dtype == symbols.dtype
        assert len(shaped) == len(symbols) * d.m + 2 * d.n
        assert numpy.max(numpy.abs(shaped - reference)) <= 1e-12 * numpy.max(numpy.abs(reference))
    # Complex symbols are their real and imaginary parts shaped alike, bit for bit.
    shaped = d.shape(complex_symbols)
    assert numpy.array_equal(shaped.real, d.shape(complex_symbols.real))
    assert numpy.array_equal(shaped.imag, d.shape(complex_symbols.imag))


def test_shape_sums_in_ascending_tap_order():
    # Python floats are IEEE doubles without fused multiply-adds: the stated
    # order, summed here, gives the same bits.
    d = rrcdesign.design(2400.0, 3, 4, 0.3)
    symbols = numpy.random.default_rng(3).standard_normal(11)
    taps = [float(g) for g in d.taps]
    expected = []
    for n in range(len(symbols) * d.m + 2 * d.n):
        total = 0.0
        for t in range(len(taps)):
            if (n - t) % d.m == 0 and 0 <= (n - t) // d.m < len(symbols):
                total += taps[t] * float(symbols[(n - t) // d.m])
        expected.append(total)
    assert d.shape(symbols).tolist() == expected
    signal = d.shape(symbols)
    energy = 0.0
    for g in taps:
        energy += g * g
    matched = []
    for k in range(len(symbols)):
        total = 0.0
        for t in range(len(taps)):
            total += taps[t] * float(signal[2 * d.n + k * d.m - t])
        matched.append(total / energy)
    assert d.matched(signal).tolist() == matched


@pytest.mark.parametrize("values", DESIGNS)
def test_matched_recovers_a_noiseless_link_within_the_isi(values):
    d = rrcdesign.design(*values)
    rng = numpy.random.default_rng(11)
    symbols = rng.choice([-1.0, 1.0], 200) + 1j * rng.choice([-1.0, 1.0], 200)
    received = d.matched(d.shape(symbols))
    assert len(received) == len(symbols)
    pair = numpy.convolve(d.taps, d.taps)
    centre = 2 * d.n
    others = numpy.concatenate((pair[centre % d.m:centre:d.m], pair[centre + d.m::d.m]))
    # The worst case of +-1 symbols in each part: the sum of the pair's
    # samples off its centre, relative to the centre.
    bound = numpy.sum(numpy.abs(others)) / pair[centre] + 1e-12
    assert numpy.max(numpy.abs(received.real - symbols.real)) <= bound
    assert numpy.max(numpy.abs(received.imag - symbols.imag)) <= bound
    every = d.matched(d.shape(symbols), per_symbol=False)
    assert len(every) == len(symbols) * d.m
    assert numpy.array_equal(every[::d.m], received)


def exact_round(value, rounding):
    floor = math.floor(value)
    rest = value - floor
    if rounding == "floor":
        return floor
    if rounding == "toward-zero":
        return floor if value >= 0 or rest == 0 else floor + 1
    if rest != fractions.Fraction(1, 2):
        return floor + (1 if rest > fractions.Fraction(1, 2) else 0)
    if rounding == "nearest-away":
        return floor + (1 if value > 0 else 0)
    return floor + (floor % 2)


def integer_shaping(q, symbols, m, shift, rounding, output_bits, saturate):
    low, high = -(1 << (output_bits - 1)), (1 << (output_bits - 1)) - 1
    out = []
    for n in range(len(symbols) * m + len(q) - 1):
        acc = sum(int(q[t]) * int(symbols[(n - t) // m]) for t in range(len(q))
                  if (n - t) % m == 0 and 0 <= (n - t) // m < len(symbols))
        value = exact_round(fractions.Fraction(acc) * fractions.Fraction(2) ** shift, rounding)
        if not low <= value <= high:
            assert saturate, f"output {n} overflows"
            value = low if value < low else high
        out.append(value)
    return out


@pytest.mark.parametrize("bits", [8, 12, 16, 24])
@pytest.mark.parametrize("rounding", ROUNDINGS)
def test_bit_true_shape_is_the_exact_integer_convolution(bits, rounding):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    rng = numpy.random.default_rng(bits)
    symbols = rng.integers(-(1 << 15), 1 << 15, 60, dtype=numpy.int64)
    q = d.quantize(bits, rounding=rounding)
    # F is quantize's default, the largest that fits: find it as the shift
    # that maps q back onto the taps.
    frac = round(math.log2(abs(int(q[d.n])) / d.taps[d.n]))
    assert numpy.array_equal(d.quantize(bits, frac=frac, rounding=rounding), q)
    for output_bits, output_frac in ((18, 13), (40, 30)):
        shaped = d.shape(symbols, bits=bits, rounding=rounding, input_bits=16, input_frac=15,
                         output_bits=output_bits, output_frac=output_frac)
        assert shaped.dtype == numpy.int64
        expected = integer_shaping(q, symbols, d.m, output_frac - frac - 15, rounding, output_bits, False)
        assert shaped.tolist() == expected


def test_bit_true_overflow_saturates_or_names_the_sample():
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    symbols = numpy.array([32767, 32767, -32768, 5, 32767, 32767, 32767, 32767], dtype=numpy.int64)
    options = dict(bits=12, rounding="nearest-even", input_bits=16, input_frac=15, output_bits=12, output_frac=11)
    with pytest.raises(ValueError, match=r"^output (\d+) overflows: .* outside the 12-bit range \[-2048, 2047\]"):
        d.shape(symbols, **options)
    q = d.quantize(12)
    frac = round(math.log2(abs(int(q[d.n])) / d.taps[d.n]))
    clamped = d.shape(symbols, overflow="saturate", **options)
    assert clamped.tolist() == integer_shaping(q, symbols, d.m, 11 - frac - 15, "nearest-even", 12, True)
    assert max(clamped) == 2047 and min(clamped) == -2048


@pytest.mark.parametrize("symbols, message", [
    ([0, 1, 32768, 2], r"^input 2 is 32768, outside the 16-bit range \[-32768, 32767\]$"),
    ([-32769], r"^input 0 is -32769, outside the 16-bit range"),
])
def test_bit_true_refuses_an_input_outside_its_bits(symbols, message):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    with pytest.raises(ValueError, match=message):
        d.shape(numpy.array(symbols, dtype=numpy.int64), bits=12, input_bits=16, input_frac=15, output_bits=16,
                output_frac=13)


@pytest.mark.parametrize("call, error, message", [
    (lambda d: d.shape([1.0], frac=3), ValueError, "frac needs bits"),
    (lambda d: d.shape([1.0], output_bits=3), ValueError, "output_bits needs bits"),
    (lambda d: d.shape([[1.0]]), ValueError, "one-dimensional"),
    (lambda d: d.shape(["a"]), TypeError, "real or complex"),
    (lambda d: d.shape([1.5], bits=12, input_bits=16, input_frac=15, output_bits=16, output_frac=13), TypeError,
     "integers"),
    (lambda d: d.shape([1], bits=12, input_frac=15, output_bits=16, output_frac=13), ValueError, "needs input_bits"),
    (lambda d: d.shape([1], bits=12, input_bits=65, input_frac=15, output_bits=16, output_frac=13), ValueError,
     r"input_bits must lie within \[2, 64\]"),
    (lambda d: d.shape([1], bits=12, input_bits=16, input_frac=15, output_bits=16, output_frac=13,
                       rounding="up"), ValueError, "rounding must be"),
    (lambda d: d.shape([1], bits=12, frac=20, input_bits=16, input_frac=15, output_bits=16, output_frac=13),
     ValueError, r"^tap k = -22: g = .* rounds to 2898 at F = 20, outside the 12-bit range"),
])
def test_shape_refusals(call, error, message):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    with pytest.raises(error, match=message):
        call(d)


def test_eye_of_a_known_waveform():
    # Alternating +-1 symbols at m = 4 drawn as cos(pi n / 4): at one sample
    # off the instant every trace is cos(pi/4) of its level, at two it is 0,
    # so the eye is open all through the period's samples, ending linearly
    # at +-2 samples: vertical 1, horizontal 4/4 = 1.
    m = 4
    signal = numpy.cos(numpy.pi * numpy.arange(80) / m)
    eye = rrcdesign.eye(signal, m)
    assert eye.traces.shape == (18, 2 * m + 1)
    assert eye.time.tolist() == [(i - m) / m for i in range(2 * m + 1)]
    assert eye.vertical == pytest.approx(1.0, abs=1e-12)
    assert eye.horizontal == pytest.approx(1.0, abs=1e-12)
    # One trace pulled to half its level at the instant: the mean level is
    # then (17 + 0.5) / 18 and the opening at the instant 0.5 of it; a
    # pulled trace's neighbours close the eye at one sample's offset on its
    # right (cos(pi/4) against the level).
    bent = signal.copy()
    bent[40] = 0.5
    eye = rrcdesign.eye(bent, m)
    assert eye.vertical == pytest.approx(0.5 / (17.5 / 18), rel=1e-12)
    assert 0.0 < eye.horizontal < 1.0


def test_eye_of_a_noiseless_link_is_at_least_the_worst_case():
    d = rrcdesign.design(2400.0, 8, 16, 0.25)
    rng = numpy.random.default_rng(5)
    symbols = rng.choice([-1.0, 1.0], 400) + 1j * rng.choice([-1.0, 1.0], 400)
    eye = rrcdesign.eye(d.matched(d.shape(symbols), per_symbol=False), d.m, symbols=2)
    from rrcdesign import rrc_drawing
    worst_vertical, _ = rrc_drawing.eye_openings(d.taps, d.m)
    assert eye.traces.shape[1] == 2 * d.m + 1
    assert worst_vertical - 1e-12 <= eye.vertical <= 1.0


def test_evm_in_percent_and_db():
    reference = numpy.array([1 + 1j, -1 + 1j, -1 - 1j, 1 - 1j])
    received = reference * 1.1
    evm = rrcdesign.evm(received, reference)
    assert evm.percent == pytest.approx(10.0, rel=1e-12)
    assert evm.db == pytest.approx(-20.0, rel=1e-12)
    assert rrcdesign.evm(reference, reference).percent == 0.0
    with pytest.raises(ValueError, match="same length"):
        rrcdesign.evm(received[:3], reference)
