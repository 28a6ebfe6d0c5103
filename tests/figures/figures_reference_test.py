"""rrc's figures against a reference written here: the same definitions on
the same double taps, the searches done independently (a dense numpy FFT of
the zero-padded taps to locate, mpmath at 128 bits to refine and evaluate,
the matched pair's samples summed exactly), for a table of designs: the
corners (M = 1, ALPHA = 0 and 1, L = 1, the largest) and seeded random ones.
Every figure must be within 1e-15 of the reference: relative, or absolute
in dB where the value is below 1 in magnitude. Then two properties that a
lost lobe would break, over a sweep of designs: no level above the stop-band
edge on a dense check grid is higher than minus the stop-band attenuation,
and the side-lobe attenuation is at least the stop-band attenuation.

Run by CTest: python3 figures_reference_test.py RRC
(RRC_REFERENCE_DESIGNS=n random designs instead of 7, drawn with RRC_REFERENCE_SEED=s;
RRC_REFERENCE_LONG=1 adds two long designs, N = 1400 and 3200, whose deciding
evaluations take cos(j x) beyond 4096: about five minutes each.)
"""

import csv
import io
import json
import math
import os
import random
import subprocess
import sys
import unittest

import mpmath
import numpy

RRC = None
TOLERANCE = 1e-15
mpmath.mp.prec = 128

FIGURES = ("dc_gain", "tap_energy", "noise_bandwidth", "minus3db_frequency", "passband_ripple_db",
           "stopband_attenuation_db", "sidelobe_attenuation_db", "isi_peak_db", "isi_total_db")
WORST = {name: (0.0, None) for name in FIGURES}


def f32(x):
    return float(numpy.float32(x))


def text32(x):
    return numpy.format_float_positional(numpy.float32(x), unique=True, trim="-")


def run(*arguments):
    done = subprocess.run([RRC, *arguments], capture_output=True, check=True)
    return done.stdout.decode()


def design_values(fs, m, l, alpha):
    return ["--fs", text32(fs), "-m", str(m), "-l", str(l), "--alpha", text32(alpha)]


def taps_of(values):
    rows = [r for r in run("export", *values, "--format", "csv").splitlines() if not r.startswith("#")]
    return [float(r["g"]) for r in csv.DictReader(io.StringIO("\n".join(rows)))]


def quantised_taps_of(values, bits):
    """The quantised filter's taps q 2^-F, as rrc figures --bits takes them."""
    lines = run("export", *values, "--format", "csv", "--bits", str(bits)).splitlines()
    frac = int(next(l for l in lines if l.startswith("# quantisation:")).split("F = ")[1].split(",")[0])
    rows = [r for r in lines if not r.startswith("#")]
    return [math.ldexp(int(r["q"]), -frac) for r in csv.DictReader(io.StringIO("\n".join(rows)))]


class Response:
    """H(x) = g(0) + 2 sum g(j) cos(j x) and its derivative, x = kappa f,
    kappa = 2 pi T / M, all at 128 bits; located on a dense numpy grid."""

    def __init__(self, taps, fs, m):
        self.N = (len(taps) - 1) // 2
        self.g = [mpmath.mpf(t) for t in taps[self.N:]]
        T = float(numpy.float32(1.0) / numpy.float32(fs))
        self.kappa = 2 * mpmath.pi * mpmath.mpf(T) / m
        Q = 1
        while Q < 64 * (2 * self.N + 1):
            Q *= 2
        padded = numpy.zeros(Q)
        padded[:self.N + 1] = taps[self.N:]
        padded[Q - self.N:] = taps[:self.N]
        spectrum = numpy.fft.fft(padded).real  # H(2 pi k / Q)
        self.grid_x = 2 * numpy.pi * numpy.arange(Q // 2 + 3) / Q
        self.grid_H = numpy.concatenate([spectrum, spectrum[:3]])[:Q // 2 + 3]

    def H(self, x):
        return self.g[0] + 2 * mpmath.fsum(self.g[j] * mpmath.cos(j * x) for j in range(1, self.N + 1))

    def dH(self, x):
        return -2 * mpmath.fsum(j * self.g[j] * mpmath.sin(j * x) for j in range(1, self.N + 1))

    def x(self, f):
        return self.kappa * mpmath.mpf(f)

    def grid_within(self, lo, hi):
        """Indices of the grid points strictly inside (x(lo), x(hi))."""
        xlo, xhi = float(self.x(lo)), float(self.x(hi))
        return [k for k in range(len(self.grid_x)) if xlo < self.grid_x[k] < xhi]


def root(function, a, b):
    """A zero of `function` in [a, b], where its signs at a and b differ:
    bisection to 2^-120 relative."""
    fa = function(a)
    for _ in range(200):
        mid = (a + b) / 2
        fm = function(mid)
        if fm == 0:
            return mid
        if (fm > 0) == (fa > 0):
            a, fa = mid, fm
        else:
            b = mid
        if b - a <= abs(mid) * mpmath.mpf(2) ** -120:
            break
    return (a + b) / 2


def highest(response, s, lo, hi):
    """The highest s H on [lo, hi] (frequencies): the ends, and the grid's
    local maxima refined by a root of H'."""
    xlo, xhi = response.x(lo), response.x(hi)
    best = max(s * response.H(xlo), s * response.H(xhi))
    inside = response.grid_within(lo, hi)
    values = [s * response.grid_H[k] for k in inside]
    if not values:
        return best
    top = max(values)
    for i, k in enumerate(inside):
        left = values[i - 1] if i > 0 else -math.inf
        right = values[i + 1] if i + 1 < len(values) else -math.inf
        if values[i] >= left and values[i] >= right and values[i] >= top - abs(top) * 0.2:
            a = max(mpmath.mpf(response.grid_x[k - 1]), xlo)
            b = min(mpmath.mpf(response.grid_x[k + 1]), xhi)
            da, db = s * response.dH(a), s * response.dH(b)
            if da > 0 > db:
                best = max(best, s * response.H(root(response.dH, a, b)))
    return best


def highest_magnitude(response, lo, hi):
    return max(highest(response, 1, lo, hi), highest(response, -1, lo, hi))


def reference_figures(taps, fs, m, alpha):
    fs, alpha = f32(fs), f32(alpha)
    response = Response(taps, fs, m)
    exact = [mpmath.mpf(t) for t in taps]
    with mpmath.workprec(400):
        dc = mpmath.fsum(exact)
        energy = mpmath.fsum(t * t for t in exact)
        n = len(taps)
        samples = {}
        for s in range(-(2 * response.N // m) * m, 2 * response.N + 1, m):
            samples[s] = mpmath.fsum(exact[i] * exact[s - i + 2 * response.N] for i in range(max(0, s), min(n, n + s)))
        centre = samples.pop(0)
        largest = max(abs(p) for p in samples.values()) if samples else mpmath.mpf(0)
        squares = mpmath.fsum(p * p for p in samples.values())
    top = m * fs / 2.0
    H0 = response.H(mpmath.mpf(0))
    out = {"dc_gain": dc, "tap_energy": energy, "noise_bandwidth": top * energy / dc ** 2}
    if largest > 0:
        out["isi_peak_db"] = 20 * mpmath.log10(largest / abs(centre))
        out["isi_total_db"] = 10 * mpmath.log10(squares / centre ** 2)
    else:
        out["isi_peak_db"] = out["isi_total_db"] = None
    # the -3 dB crossing: the first grid point at or below, then a root
    target = abs(H0) * mpmath.power(10, mpmath.mpf(-3) / 20)
    out["minus3db_frequency"] = None
    ks = response.grid_within(0.0, top) + [None]
    previous = mpmath.mpf(0)
    for k in ks:
        x = response.x(top) if k is None else mpmath.mpf(response.grid_x[k])
        if abs(response.grid_H[k] if k is not None else response.H(x)) <= float(target) * (1 + 1e-9) or k is None:
            if abs(response.H(x)) <= target:
                out["minus3db_frequency"] = root(lambda y: abs(response.H(y)) - target, previous, x) / response.kappa
                break
        previous = x
        if k is None:
            break
    pass_edge = (1.0 - alpha) * fs / 2.0
    stop_edge = (1.0 + alpha) * fs / 2.0
    low = -highest(response, -1, 0.0, pass_edge)
    high = highest(response, 1, 0.0, pass_edge)
    out["passband_ripple_db"] = 20 * mpmath.log10(high / low) if low > 0 else None
    out["stopband_attenuation_db"] = out["sidelobe_attenuation_db"] = None
    if stop_edge < top:
        out["stopband_attenuation_db"] = -20 * mpmath.log10(highest_magnitude(response, stop_edge, top) / abs(H0))
        # the first local minimum of |H| above the edge, on the grid, refined
        inside = response.grid_within(stop_edge, top)
        magnitudes = [abs(response.H(response.x(stop_edge)))] + [abs(response.grid_H[k]) for k in inside]
        for i in range(1, len(magnitudes) - 1):
            if magnitudes[i] < magnitudes[i - 1] and magnitudes[i] <= magnitudes[i + 1]:
                k = inside[i - 1]
                a = max(mpmath.mpf(response.grid_x[k - 1]), response.x(stop_edge))
                b = mpmath.mpf(response.grid_x[k + 1])
                if (response.H(a) > 0) != (response.H(b) > 0):
                    null = root(response.H, a, b)
                else:
                    null = root(response.dH, a, b)
                out["sidelobe_attenuation_db"] = -20 * mpmath.log10(
                    highest_magnitude(response, float(null / response.kappa), top) / abs(H0))
                break
    return out


def error(ours, reference):
    reference = mpmath.mpf(reference)
    difference = abs(mpmath.mpf(ours) - reference)
    return float(difference / abs(reference)) if abs(reference) >= 1 else float(difference)


def corner_and_random_designs():
    designs = [(2400, 1, 1, 0.0), (2400, 1, 8, 0.25), (2400, 4, 8, 0.25), (2400, 4, 8, 0.0), (2400, 4, 8, 1.0),
               (2400, 8, 1, 0.5), (2400, 2, 3, 1.0), (2400, 16, 32, 0.25), (1.0, 512, 1, 0.35),
               (1e-30, 4, 8, 0.25), (1e30, 2, 5, 0.6)]
    if os.environ.get("RRC_REFERENCE_LONG") == "1":
        designs += [(2400, 2, 700, 0.5), (2400, 16, 200, 0.25)]
    rng = random.Random(int(os.environ.get("RRC_REFERENCE_SEED", "36")))
    for _ in range(int(os.environ.get("RRC_REFERENCE_DESIGNS", "7"))):  # random ones
        m = rng.choice([1, 2, 3, 4, 5, 8, 12, 16])
        l = rng.randint(1, max(1, min(40, 512 // m)))
        designs.append((f32(10 ** rng.uniform(-3, 7)), m, l, f32(rng.random())))
    return designs


class AgainstTheReference(unittest.TestCase):
    def test_every_figure_within_1e_15(self):
        for fs, m, l, alpha in corner_and_random_designs():
            values = design_values(fs, m, l, alpha)
            ours = json.loads(run("figures", *values, "--json"))
            reference = reference_figures(taps_of(values), fs, m, alpha)
            for name in FIGURES:
                with self.subTest(design=(fs, m, l, alpha), figure=name):
                    if reference[name] is None:
                        self.assertIsNone(ours[name])
                        continue
                    self.assertIsNotNone(ours[name])
                    e = error(ours[name], reference[name])
                    if e >= WORST[name][0]:
                        WORST[name] = (e, (fs, m, l, alpha))
                    self.assertLessEqual(e, TOLERANCE, f"{ours[name]!r} against {mpmath.nstr(reference[name], 25)}")

    def test_quantised_taps_within_1e_15(self):
        # coarse taps: irregular stop bands of many similar lobes
        for fs, m, l, alpha, bits in ((2400, 4, 8, 0.25, 8), (2400, 2, 2, 0.3, 6), (2400, 16, 32, 0.25, 10),
                                      (2400, 8, 16, 0.5, 12), (1.0, 3, 40, 0.1, 7), (2400, 1, 100, 0.2, 9)):
            values = design_values(fs, m, l, alpha)
            ours = json.loads(run("figures", *values, "--json", "--bits", str(bits)))["quantised"]
            reference = reference_figures(quantised_taps_of(values, bits), fs, m, alpha)
            for name in FIGURES:
                with self.subTest(design=(fs, m, l, alpha, bits), figure=name):
                    if reference[name] is None:
                        self.assertIsNone(ours[name])
                        continue
                    self.assertIsNotNone(ours[name])
                    e = error(ours[name], reference[name])
                    if e >= WORST[name][0]:
                        WORST[name] = (e, (fs, m, l, alpha, bits))
                    self.assertLessEqual(e, TOLERANCE, f"{ours[name]!r} against {mpmath.nstr(reference[name], 25)}")


def dense_levels_above(taps, fs, m, edge):
    """The levels on a grid 256 times denser than the taps' degree, above `edge`."""
    N = (len(taps) - 1) // 2
    Q = 1
    while Q < 256 * (2 * N + 1):
        Q *= 2
    padded = numpy.zeros(Q)
    padded[:N + 1] = taps[N:]
    padded[Q - N:] = taps[:N]
    H = numpy.fft.rfft(padded).real
    T = float(numpy.float32(1.0) / numpy.float32(fs))
    f = (2 * numpy.pi * numpy.arange(len(H)) / Q) / (2 * numpy.pi * T / m)
    keep = (f >= edge) & (f <= m * f32(fs) / 2)
    return 20 * numpy.log10(numpy.abs(H[keep]) / abs(H[0]))


class LobesAreNotLost(unittest.TestCase):
    def test_stop_band_and_side_lobes_over_a_sweep(self):
        checked = 0
        for line in run("sweep", "--fs", "2400", "-m", "1,2,3,4,8,16", "-l", "1,2,5,9,16,32", "--alpha",
                        "0:1:0.125", "--format", "json").splitlines():
            row = json.loads(line)
            if row["stopband_attenuation_db"] is None:
                continue
            fs, m, l, alpha = row["fs"], row["m"], row["l"], row["alpha"]
            taps = taps_of(design_values(fs, m, l, alpha))
            levels = dense_levels_above(taps, fs, m, (1.0 + alpha) * fs / 2.0)
            with self.subTest(design=(fs, m, l, alpha)):
                self.assertGreaterEqual(-row["stopband_attenuation_db"], levels.max() - 1e-9)
                if row["sidelobe_attenuation_db"] is not None:
                    self.assertGreaterEqual(row["sidelobe_attenuation_db"], row["stopband_attenuation_db"])
            checked += 1
        self.assertGreater(checked, 100)

    def test_quantised_stop_bands(self):
        for m, l, alpha in ((2, 4, 0.25), (4, 8, 0.5), (8, 16, 0.1), (3, 30, 0.75), (16, 32, 0.25)):
            for bits in (5, 7, 9):
                values = design_values(2400, m, l, alpha)
                row = json.loads(run("figures", *values, "--json", "--bits", str(bits)))["quantised"]
                levels = dense_levels_above(quantised_taps_of(values, bits), 2400, m, (1.0 + f32(alpha)) * 2400 / 2.0)
                with self.subTest(design=(m, l, alpha, bits)):
                    self.assertGreaterEqual(-row["stopband_attenuation_db"], levels.max() - 1e-9)
                    if row["sidelobe_attenuation_db"] is not None:
                        self.assertGreaterEqual(row["sidelobe_attenuation_db"], row["stopband_attenuation_db"])


if __name__ == "__main__":
    RRC = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    for name, (worst, where) in WORST.items():
        print(f"worst {name}: {worst:.3g} at {where}")
    sys.exit(0 if result.wasSuccessful() else 1)
