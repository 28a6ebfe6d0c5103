"""The measures of a link: the eye of a matched-filter output and the EVM
of recovered symbols. Plain numpy on the samples given."""

from collections import namedtuple

import numpy

from . import rrc_drawing

Eye = namedtuple("Eye", "time traces vertical horizontal")
Eye.__doc__ = """The eye of a signal: time (symbol periods, 0 at the sampling
instant), traces (one row per trace), and the vertical and horizontal
openings as rrcplot defines them."""
Evm = namedtuple("Evm", "percent db")
Evm.__doc__ = "The RMS error vector magnitude, in percent and in dB."


def eye(signal, m, symbols=2):
    """The eye of a signal with m samples per symbol whose sample 0 is a
    symbol instant, such as d.matched(received, per_symbol=False).

    traces: one row of symbols*m + 1 samples for each instant k*m with all
    of them inside the signal, from symbols*m//2 samples before the
    instant; the real and imaginary parts of a complex signal give a trace
    each. The openings are rrcplot's, for two-level symbols in each part
    (BPSK, the I and Q of QPSK): at an offset of the instant the opening is
    the least of sign(y at the instant) * y over the traces, relative to the
    mean |y| at the instant; the vertical opening is its value at the
    instant, the horizontal one the width in symbol periods where it stays
    above zero (rrc_drawing.openings_of), over the period about the instant.
    """
    values = numpy.asarray(signal)
    if values.ndim != 1:
        raise ValueError("signal must be one-dimensional")
    m = int(m)
    symbols = int(symbols)
    if m < 1:
        raise ValueError("m must be at least 1")
    if symbols < 1:
        raise ValueError("symbols must be at least 1")
    parts = [values.real, values.imag] if numpy.iscomplexobj(values) else [values.astype(float)]
    length = symbols * m + 1
    before = symbols * m // 2
    starts = [k * m - before for k in range((len(values) + m - 1) // m)]
    starts = [start for start in starts if start >= 0 and start + length <= len(values)]
    if not starts:
        raise ValueError("the signal is shorter than one trace of %d samples" % length)
    traces = numpy.array([part[start:start + length] for part in parts for start in starts], dtype=float)
    time = (numpy.arange(length) - before) / m
    instant = traces[:, before]
    reference = numpy.mean(numpy.abs(instant))
    if reference == 0.0:
        return Eye(time, traces, 0.0, 0.0)
    half = m // 2
    offsets = numpy.arange(-half, half + 1)
    # Offsets beyond a trace's ends (symbols = 1) count as closed.
    inner = numpy.full(len(offsets), -numpy.inf)
    for index, offset in enumerate(offsets):
        column = before + offset
        if 0 <= column < length:
            inner[index] = numpy.min(numpy.sign(instant) * traces[:, column]) / reference
    vertical, horizontal = rrc_drawing.openings_of(inner, m)
    return Eye(time, traces, float(vertical), float(horizontal))


def evm(received, reference):
    """The RMS error vector magnitude of received symbols against the
    reference ones: sqrt(sum |r - s|^2 / sum |s|^2), in percent and in dB
    (20 log10 of the ratio). Real or complex, of the same length."""
    r = numpy.asarray(received)
    s = numpy.asarray(reference)
    if r.shape != s.shape or r.ndim != 1:
        raise ValueError("received and reference must be one-dimensional and of the same length")
    power = numpy.sum(numpy.abs(s) ** 2)
    if power == 0.0:
        raise ValueError("the reference symbols are all zero")
    ratio = float(numpy.sqrt(numpy.sum(numpy.abs(r - s) ** 2) / power))
    db = 20.0 * numpy.log10(ratio) if ratio > 0.0 else float("-inf")
    return Evm(100.0 * ratio, float(db))
