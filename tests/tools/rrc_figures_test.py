"""rrc figures against an independent computation in numpy, against
rrcplot's own figures, and the properties the figures must show.

The taps come from the dialogue's list file (15 significant digits); numpy
evaluates H(f) on its own dense grid (32 points per step of the response
file's grid), finds the -3 dB crossing by its own bisection and the
extremes by a parabola through the three grid points around each. The
tolerances cover the list file's rounding and the two searches:
-3 dB within 1e-8 FS, levels within 1e-5 dB, sums within a relative 1e-12.

Run by CTest: python3 rrc_figures_test.py RRC RRCDESIGN RRCPLOT
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

RRC = RRCDESIGN = RRCPLOT = None


def dialogue_taps(directory, fs, m, l, alpha):
    names = ["list.txt", "poly.txt", "resp.txt"]
    answers = "\n".join(names + [fs, m, l, alpha]) + "\n"
    run = subprocess.run([RRCDESIGN], input=answers.encode(), cwd=directory, capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    with open(os.path.join(directory, "list.txt"), encoding="ascii") as f:
        return np.array([float(line.split()[1]) for line in f if line.strip()])


def rrc_json(*arguments):
    run = subprocess.run([RRC, *arguments], capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    return [json.loads(line) for line in run.stdout.splitlines()]


class Independent:
    """The figures' definitions, computed with numpy."""

    def __init__(self, g, fs, m, l, alpha):
        self.g, self.fs, self.m, self.alpha = g, float(np.float32(fs)), m, float(np.float32(alpha))
        self.n = m * l
        self.T = float(np.float32(1) / np.float32(fs))
        self.j = np.arange(1, self.n + 1)
        self.top = m * self.fs / 2
        self.h0 = self.amplitude(np.array([0.0]))[0]
        count = 32 * 5 * (2 * self.n + 1)
        self.f = np.linspace(0.0, self.top, count + 1)
        self.level_grid = np.concatenate([self.level(part) for part in np.array_split(self.f, 64)])

    def amplitude(self, f):
        x = np.outer(2 * np.pi * np.asarray(f, dtype=float) * self.T / self.m, self.j)
        return self.g[self.n] + 2 * (np.cos(x) @ self.g[self.n + 1:])

    def level(self, f):
        with np.errstate(divide="ignore"):
            return 20 * np.log10(np.abs(self.amplitude(f) / self.h0))

    def minus3db(self):
        below = np.nonzero(self.level_grid[1:] <= -3)[0]
        if below.size == 0:
            return None
        lo, hi = self.f[below[0]], self.f[below[0] + 1]
        for _ in range(80):
            mid = (lo + hi) / 2
            lo, hi = (lo, mid) if self.level([mid])[0] <= -3 else (mid, hi)
        return (lo + hi) / 2

    def peak(self, lo, hi, sign, after=None):
        """The largest sign*level at hi, at lo (unless beyond grid index
        `after`) and on the grid between, an interior local extreme taken
        at the vertex of the parabola through it and its neighbours."""
        inside = np.nonzero((self.f > lo) & (self.f < hi))[0]
        ends = [hi]
        if after is None:
            ends.append(lo)
        else:
            inside = inside[inside > after]
        values = sign * self.level_grid
        candidates = [sign * self.level([f])[0] for f in ends] + list(values[inside])
        for i in inside[1:-1]:
            a, b, c = values[i - 1], values[i], values[i + 1]
            if b >= a and b >= c and a - 2 * b + c < 0:
                candidates.append(b - (a - c) ** 2 / (8 * (a - 2 * b + c)))
        return sign * max(candidates)

    def ripple(self):
        edge = (1 - self.alpha) * self.fs / 2
        if edge == 0:
            return 0.0
        return self.peak(0.0, edge, 1) - self.peak(0.0, edge, -1)

    def stop_edge(self):
        return (1 + self.alpha) * self.fs / 2

    def stopband(self):
        edge = self.stop_edge()
        return None if edge >= self.top else -self.peak(edge, self.top, 1)

    def sidelobes(self):
        edge = self.stop_edge()
        if edge >= self.top:
            return None
        inside = np.nonzero((self.f > edge) & (self.f < self.top))[0]
        v = self.level_grid
        for i in inside[1:-1]:
            if v[i] < v[i - 1] and v[i] <= v[i + 1]:
                return -self.peak(self.f[i], self.top, 1, after=i)
        return None

    def isi(self):
        p = np.convolve(self.g, self.g)
        centre = 2 * self.n
        offsets = np.arange(-centre, centre + 1, self.m)
        samples = p[centre + offsets[offsets != 0]]
        return (20 * np.log10(np.max(np.abs(samples)) / abs(p[centre])),
                10 * np.log10(np.sum(samples ** 2) / p[centre] ** 2))


DESIGNS = [("2400", "4", "8", "0.25"), ("2400", "16", "32", "0.25"), ("2400", "4", "8", "0"),
           ("2400", "4", "8", "1"), ("2400", "1", "8", "0.25"), ("2400", "8", "1", "0.35"),
           ("1", "2", "16", "0.5")]


class AgainstNumpy(unittest.TestCase):
    def test_each_figure_within_its_tolerance(self):
        with tempfile.TemporaryDirectory() as directory:
            for fs, m, l, alpha in DESIGNS:
                with self.subTest(design=(fs, m, l, alpha)):
                    g = dialogue_taps(directory, fs, m, l, alpha)
                    got = rrc_json("figures", "--fs", fs, "-m", m, "-l", l, "--alpha", alpha, "--json")[0]
                    want = Independent(g, float(fs), int(m), int(l), float(alpha))
                    self.assertEqual(got["taps"], len(g))
                    self.assertAlmostEqual(got["g0"], g[len(g) // 2], delta=1e-14)
                    for key, value in (("dc_gain", g.sum()), ("tap_energy", (g * g).sum()),
                                       ("noise_bandwidth", want.top * (g * g).sum() / g.sum() ** 2)):
                        self.assertAlmostEqual(got[key] / value, 1, delta=1e-12, msg=key)
                    f3 = want.minus3db()
                    if f3 is None:
                        self.assertIsNone(got["minus3db_frequency"])
                    else:
                        self.assertAlmostEqual(got["minus3db_frequency"], f3, delta=1e-8 * want.fs)
                    for key, value in (("passband_ripple_db", want.ripple()),
                                       ("stopband_attenuation_db", want.stopband()),
                                       ("sidelobe_attenuation_db", want.sidelobes())):
                        if value is None:
                            self.assertIsNone(got[key], msg=key)
                        else:
                            self.assertAlmostEqual(got[key], value, delta=1e-5, msg=key)
                    peak, total = want.isi()
                    self.assertAlmostEqual(got["isi_peak_db"], peak, delta=1e-5)
                    self.assertAlmostEqual(got["isi_total_db"], total, delta=1e-5)


class Properties(unittest.TestCase):
    def test_isi_falls_and_the_minus3db_point_nears_fs_over_2_as_l_grows(self):
        for alpha in ("0.1", "0.25", "0.5"):
            rows = rrc_json("sweep", "--fs", "2400", "-m", "4", "-l", "2,4,8,16,32,64",
                            "--alpha", alpha, "--format", "json", "--jobs", "2")
            with self.subTest(alpha=alpha):
                isi = [row["isi_peak_db"] for row in rows]
                self.assertEqual(isi, sorted(isi, reverse=True))
                self.assertEqual(len(set(isi)), len(isi))
                distance = [abs(row["minus3db_frequency"] - 1200) for row in rows]
                self.assertEqual(distance, sorted(distance, reverse=True))

    def test_typical_design_minus3db_point(self):
        row = rrc_json("figures", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--json")[0]
        self.assertEqual(round(row["minus3db_frequency"] / 1200, 3), 0.988)

    def test_alpha_one_has_no_ripple_and_m_one_no_stop_band(self):
        row = rrc_json("figures", "--fs", "2400", "-m", "1", "-l", "8", "--alpha", "1", "--json")[0]
        self.assertEqual(row["passband_ripple_db"], 0.0)
        self.assertIsNone(row["stopband_attenuation_db"])
        self.assertIsNone(row["sidelobe_attenuation_db"])


def rrcplot_figures(directory, fs, m, l, alpha, choices=()):
    """{name: (value, decimals printed)} from rrcplot's lines "name: value ...",
    and the lines themselves: on the dialogue's files, or with choices on rrc
    design's files of them, rrcplot given the same options."""
    if choices or int(m) * int(l) > 512:  # beyond the dialogue's designs, rrc design's files
        subprocess.run([RRC, "design", "--fs", fs, "-m", m, "-l", l, "--alpha", alpha, *choices,
                        "--list", "list.txt", "--response", "resp.txt", "--subfilters", "poly.txt"],
                       cwd=directory, check=True)
    else:
        dialogue_taps(directory, fs, m, l, alpha)
    run = subprocess.run([sys.executable, RRCPLOT, "list.txt", "resp.txt", "-o", "plot.svg", *choices], cwd=directory,
                         capture_output=True, text=True, env=dict(os.environ, MPLCONFIGDIR=directory), check=False)
    assert run.returncode == 0, run.stderr
    shown = {}
    for line in run.stdout.splitlines():
        name, _, rest = line.partition(": ")
        word = rest.split(" ")[0]
        if name in AgainstRrcplot.NAMES or name == "ALPHA":
            shown[name] = (None, 0) if word in ("none", "unknown") else (float(word), len(word.partition(".")[2]))
    return shown, run.stdout.splitlines()


class AgainstRrcplot(unittest.TestCase):
    """rrcplot computes the same figures in its own code: they agree with rrc
    figures to the last digit rrcplot prints (half a unit of it, and a
    relative 1e-6 for its FS, recovered from the response file to 7
    digits)."""

    NAMES = {"-3 dB frequency": "minus3db_frequency", "pass-band ripple": "passband_ripple_db",
             "stop-band attenuation": "stopband_attenuation_db",
             "sidelobe attenuation": "sidelobe_attenuation_db", "peak ISI": "isi_peak_db",
             "total ISI": "isi_total_db", "noise bandwidth": "noise_bandwidth"}

    # The choices: every window, both shapes, every normalisation; ALPHA at
    # both ends of its range; the rectangular full shape has a null just
    # above its stop edge.
    CHOICES = [("2400", "4", "8", "0.25", ("--window", "hann")),
               ("2400", "4", "8", "0.25", ("--window", "kaiser:8", "--normalise", "energy")),
               ("9600", "8", "16", "0.5", ("--shape", "full", "--window", "blackman")),
               ("2400", "4", "8", "0.35", ("--window", "rectangular", "--shape", "full", "--normalise", "energy")),
               ("1234.567", "3", "5", "0", ("--normalise", "peak")),
               ("2400", "2", "6", "1", ("--window", "kaiser:4", "--shape", "full", "--normalise", "dc"))]

    def test_to_the_digits_rrcplot_prints(self):
        with tempfile.TemporaryDirectory() as directory:
            designs = [(fs, m, l, alpha, ()) for fs, m, l, alpha in
                       [("2400", "4", "8", "0.25"), ("9600", "8", "16", "0.5"), ("1234.567", "3", "5", "0"),
                        # A longest design, at 1000 samples a symbol. (At 16 and L = 500
                        # the stop edge falls some 6.5 dB/Hz, and rrc's H(f), whose
                        # T = 1/FS is single precision (f T off by 2.4e-8 at FS = 2400),
                        # is 2e-4 dB below rrcplot's there: more than its last digit.)
                        ("2400", "1000", "8", "0.25")]]
            for fs, m, l, alpha, choices in designs + self.CHOICES:
                with self.subTest(design=(fs, m, l, alpha), choices=choices):
                    shown, lines = rrcplot_figures(directory, fs, m, l, alpha, choices)
                    got = rrc_json("figures", "--fs", fs, "-m", m, "-l", l, "--alpha", alpha, *choices, "--json")[0]
                    # ALPHA recovered from the taps of the choices.
                    self.assertEqual(shown["ALPHA"][0], float(alpha))
                    for name, key in self.NAMES.items():
                        value, decimals = shown[name]
                        if got[key] is None:
                            self.assertIsNone(value, msg=name)
                            continue
                        self.assertAlmostEqual(value, got[key], delta=0.5 * 10 ** -decimals + 1e-6 * abs(got[key]),
                                               msg=name)
                    # The ISI and the eye are measured where rrc measures the ISI.
                    measured = {"pulse": "pulse itself", "matched pair": "matched pair"}[got.get("isi_of",
                                                                                                 "matched pair")]
                    for line in lines:
                        if line.split(":")[0] in ("peak ISI", "total ISI", "vertical eye opening",
                                                  "horizontal eye opening"):
                            self.assertIn(f"({measured}", line)


if __name__ == "__main__":
    RRC, RRCDESIGN, RRCPLOT = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
