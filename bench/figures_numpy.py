#!/usr/bin/env python3
"""The figures by numpy, for the side-by-side benchmark (bench/figures_bench.sh):
the same definitions on the same taps, found the way a numpy user would find
them: the sums and the matched pair by numpy, the response on a dense FFT of
the zero-padded taps (32 points per 2 pi / (2N + 1)), then refinement by
direct evaluation (bisection of the -3 dB bracket, parabolic steps at the
extremes). Prints the largest design's time per figure, the growth with N
and the sweep's designs per second, in the format of figures_bench.

Usage: figures_numpy.py RRC [REPEATS]   (RRC: the rrc binary, for the taps)
"""

import io
import subprocess
import sys
import time

import numpy


def taps_of(rrc, fs, m, l, alpha):
    out = subprocess.run([rrc, "export", "--fs", str(fs), "-m", str(m), "-l", str(l), "--alpha", str(alpha),
                          "--format", "npy"], capture_output=True, check=True).stdout
    return numpy.load(io.BytesIO(out))


class Design:
    def __init__(self, taps, fs, m, alpha):
        self.g = taps
        self.N = (len(taps) - 1) // 2
        self.fs, self.m, self.alpha = float(numpy.float32(fs)), m, float(numpy.float32(alpha))
        self.T = float(numpy.float32(1.0) / numpy.float32(fs))
        self.kappa = 2 * numpy.pi * self.T / m
        self.top = m * self.fs / 2
        self.j = numpy.arange(1, self.N + 1)
        self.half = taps[self.N + 1:]

    def H(self, f):
        x = numpy.multiply.outer(numpy.atleast_1d(f) * self.kappa, self.j)
        return self.g[self.N] + 2 * (numpy.cos(x) @ self.half)

    def grid(self):
        Q = 1
        while Q < 32 * (2 * self.N + 1):
            Q *= 2
        padded = numpy.zeros(Q)
        padded[:self.N + 1] = self.g[self.N:]
        padded[Q - self.N:] = self.g[:self.N]
        H = numpy.fft.rfft(padded).real
        f = 2 * numpy.pi * numpy.arange(len(H)) / Q / self.kappa
        keep = f <= self.top
        self.f, self.Hg = f[keep], H[keep]
        self.H0 = self.H(0.0)[0]

    def refine_max(self, s, lo, hi):
        """The highest s H on [lo, hi]: grid maxima near the best, three
        parabolic steps each."""
        inside = (self.f > lo) & (self.f < hi)
        idx = numpy.nonzero(inside)[0]
        ends = s * self.H(numpy.array([lo, hi]))
        best = ends.max()
        if len(idx) < 3:
            return best
        v = s * self.Hg[idx]
        peaks = idx[1:-1][(v[1:-1] >= v[:-2]) & (v[1:-1] >= v[2:]) & (v[1:-1] >= v.max() - 0.1 * abs(v.max()))]
        step = self.f[1] - self.f[0]
        for k in peaks:
            x = self.f[k]
            h = step
            for _ in range(3):
                y = s * self.H(numpy.array([x - h, x, x + h]))
                denominator = y[0] - 2 * y[1] + y[2]
                if denominator >= 0:
                    break
                x = x + h * (y[0] - y[2]) / (2 * denominator)
                h /= 16
            best = max(best, (s * self.H(x))[0])
        return best

    def minus3db(self):
        target = abs(self.H0) * 10 ** (-3 / 20)
        below = numpy.nonzero(numpy.abs(self.Hg) <= target)[0]
        if len(below) == 0:
            return None
        lo, hi = self.f[below[0] - 1], self.f[below[0]]
        while hi - lo > 1e-15 * hi:
            mid = (lo + hi) / 2
            if abs(self.H(mid)[0]) <= target:
                hi = mid
            else:
                lo = mid
        return (lo + hi) / 2

    def ripple(self):
        edge = (1 - self.alpha) * self.fs / 2
        return 20 * numpy.log10(self.refine_max(1, 0.0, edge) / -self.refine_max(-1, 0.0, edge))

    def stop_and_side(self):
        edge = (1 + self.alpha) * self.fs / 2
        if not edge < self.top:
            return None, None
        stop = max(self.refine_max(1, edge, self.top), self.refine_max(-1, edge, self.top))
        beyond = numpy.nonzero(self.f > edge)[0]
        a = numpy.abs(self.Hg[beyond])
        nulls = numpy.nonzero((a[1:-1] < a[:-2]) & (a[1:-1] <= a[2:]))[0]
        side = None
        if len(nulls):
            null = self.f[beyond[nulls[0] + 1]]
            side = max(self.refine_max(1, null, self.top), self.refine_max(-1, null, self.top))
            side = -20 * numpy.log10(side / abs(self.H0))
        return -20 * numpy.log10(stop / abs(self.H0)), side

    def sums(self):
        dc = self.g.sum()
        energy = (self.g * self.g).sum()
        return dc, energy, self.top * energy / dc ** 2

    def isi(self):
        p = numpy.convolve(self.g, self.g)
        centre = 2 * self.N
        samples = numpy.concatenate([p[centre::-self.m][1:], p[centre::self.m][1:]])
        return 20 * numpy.log10(numpy.abs(samples).max() / abs(p[centre])), \
            10 * numpy.log10((samples ** 2).sum() / p[centre] ** 2)

    def figures(self):
        self.grid()
        return self.sums(), self.minus3db(), self.ripple(), self.stop_and_side(), self.isi()


def median_microseconds(work, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1e6)
    times.sort()
    return times[len(times) // 2]


def main():
    rrc = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    d = Design(taps_of(rrc, 2400, 16, 32, 0.25), 2400, 16, 0.25)
    d.grid()
    print(f"numpy: figures of (2400, 16, 32, 0.25), microseconds (median of {repeats})")
    rows = [("figures() whole", d.figures), ("dc_gain, tap_energy, noise_bw", d.sums),
            ("isi_peak_db, isi_total_db", d.isi), ("scan (dense FFT, H)", d.grid),
            ("minus3db_frequency (search)", d.minus3db), ("passband_ripple_db (search)", d.ripple),
            ("stop band and side lobes (search)", d.stop_and_side)]
    for name, work in rows:
        print(f"{name:34s} {median_microseconds(work, repeats):10.1f}")
    print("\ngrowth: figures() of (2400, 16, L, 0.25), microseconds\n%6s %10s" % ("N", "figures()"))
    for l in (2, 4, 8, 16, 32):
        e = Design(taps_of(rrc, 2400, 16, l, 0.25), 2400, 16, 0.25)
        print(f"{16 * l:6d} {median_microseconds(e.figures, repeats):10.1f}")
    # the sweep's grid: -m 2,4,8 -l 2:32:2 --alpha 0:1:0.05 (the taps made beforehand)
    designs = []
    for m in (2, 4, 8):
        for l in range(2, 33, 2):
            if m * l > 512:
                continue
            for k in range(21):
                alpha = numpy.float32(round(0.05 * k, 10))
                designs.append(Design(taps_of(rrc, 2400, m, l, alpha), 2400, m, alpha))
    start = time.perf_counter()
    for e in designs:
        e.figures()
    seconds = time.perf_counter() - start
    print(f"\nsweep of {len(designs)} designs in one process: {len(designs) / seconds:.0f} designs/s (figures only)")


if __name__ == "__main__":
    main()
