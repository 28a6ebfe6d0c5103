"""The figures and the picture of one square-root raised-cosine design.

Works on plain values: the taps g(-N..N), M, FS, ALPHA (None when unknown)
and, for the full magnitude panel, the response grid and its levels as the
design wrote them. It reads no files and parses no command line, so that any
front end holding a design can print the same figures and draw the same
picture.

The figures are defined on the continuous amplitude response

    H(f) = g(0) + 2 sum_{j=1..N} g(j) cos(2 pi f j / (M FS)),

not on the written grid, and on the matched pair (the taps convolved with
themselves); for the full shape, a raised cosine that is Nyquist by itself
(pulse_alone), the ISI and the eye are those of the taps alone.
"""

import math
import sys

import numpy

# H is first evaluated at this many points per step of the written grid,
# DF = M FS / (10 (2N+1)); extremes and crossings are then refined on H itself.
POINTS_PER_GRID_STEP = 16
# Scan extremes within this many dB of the best are refined.
REFINE_MARGIN_DB = 0.01
# The -3 dB bisection stops when its bracket is this narrow, relative to FS.
BISECTION_WIDTH = 1e-9
# The eye's waveform is interpolated to at least this many points per symbol.
EYE_POINTS_PER_SYMBOL = 32
EYE_SYMBOLS = 400
# The eye diagram draws at most this many points per symbol period.
EYE_DRAWN_PER_SYMBOL = 256

_GOLDEN = (math.sqrt(5.0) - 1.0) / 2.0

# The smallest FS whose refinement width BISECTION_WIDTH*FS is a normal
# double; below it the searches on H could not narrow their brackets to it.
SMALLEST_FS = sys.float_info.min / BISECTION_WIDTH


def scale_problem(m, fs, alpha):
    """Why M, FS and ALPHA (None when unknown) give no finite figure:
    ("fs" or "alpha", the reason), or None when they do.

    The figures scale with FS, from the refinement width BISECTION_WIDTH*FS
    up to M*FS, the period of H that the dense grid spans; the zoom panel
    reaches 1.5*(1 + |ALPHA|)*FS/2, checked with its factor 2 to spare for
    the axes' margins."""
    if not fs >= SMALLEST_FS:
        return "fs", (f"below {SMALLEST_FS!r}, where the refinement width {BISECTION_WIDTH:g}*FS "
                      "is no longer a normal double")
    if not math.isfinite(m * fs):
        return "fs", f"M*FS = {m} * {fs!r} is beyond the largest double"
    if alpha is not None and not math.isfinite(1.5 * (1.0 + abs(alpha)) * fs):
        return "alpha", f"1.5*(1 + |ALPHA|)*FS with FS = {fs!r} is beyond the largest double"
    return None


class Figure:
    """One printed figure: its name, its value (None when there is none),
    and the text behind the value (its unit and how it was found, or why
    there is none)."""

    def __init__(self, name, value, text):
        self.name, self.value, self.text = name, value, text

    def line(self):
        """The printed line: frequencies to 6 significant digits, the rest
        to 4 decimals."""
        if self.value is None:
            return f"{self.name}: none ({self.text})"
        if self.name in ("-3 dB frequency", "noise bandwidth"):
            return f"{self.name}: {number(self.value)} {self.text}"
        return f"{self.name}: {self.value + 0.0:.4f} {self.text}"


def number(value):
    return f"{value:.6g}"


class Response:
    """H(f) of the taps g(-N..N) at M samples per symbol and symbol rate FS."""

    def __init__(self, taps, m, fs):
        self.g = numpy.asarray(taps, dtype=float)
        self.N = (len(self.g) - 1) // 2
        self.M, self.FS = m, fs
        self.half = self.g[self.N:]  # g(0), g(1), ..., g(N)
        self.j = numpy.arange(1, self.N + 1, dtype=float)
        self.H0 = self.amplitude(0.0)
        # The dense grid: K points over one period M FS of H, so its step is
        # DF / POINTS_PER_GRID_STEP; up to M FS / 2.
        self.dense_h = self._dense_grid()
        self.dense_f = numpy.arange(len(self.dense_h)) * (m * fs / self.K)
        self._dense_levels = None
        # How far |H| can rise above (or fall below) the larger (smaller)
        # of its values at two neighbouring dense points: between them H
        # departs from the straight line through them by at most
        # step^2/8 max|H''|, and |H''| <= 2 w^2 sum j^2 |g(j)| with
        # w = 2 pi/(M FS). The step M FS/K makes step w = 2 pi/K, whatever
        # FS; 1% more for the rounding of the step. Beside it, what rounding
        # moves between the FFT's H and amplitude's: the frequencies, the
        # angles (up to 8192 pi, off by some 6e-12) and the sums of at most
        # 16385 terms, together below 1e-10 of sum |g|.
        turn = 2.0 * math.pi / self.K
        curvature = 2.0 * float(numpy.sum(self.j * self.j * numpy.abs(self.half[1:])))
        self.between_points = 1.01 * turn * turn / 8.0 * curvature + 1e-10 * float(numpy.sum(numpy.abs(self.g)))

    def _dense_grid(self):
        """H at f_i = i M FS / K, i = 0 .. K/2, K = R P with R = 10
        POINTS_PER_GRID_STEP points a step DF and P = 2N+1 taps.

        One FFT of length K would take several times K complex numbers of
        work space when P is a large prime (a Bluestein transform): some
        400 MB at P = 16001. Split by the residue r of i modulo R instead,
        i = R q + r: H_i = sum_k (g(k) e^(-2 pi i r k / K)) e^(-2 pi i q k / P),
        k = -N..N taken modulo P, is the P-point FFT of the taps turned by
        r k / K, for R rows of P points, a few rows at a time."""
        rows = POINTS_PER_GRID_STEP * 10
        taps = len(self.g)
        self.K = rows * taps
        k = numpy.concatenate((numpy.arange(self.N + 1), numpy.arange(-self.N, 0)))
        wrapped = numpy.concatenate((self.half, self.g[:self.N]))  # g(k) at the index k mod P
        grid = numpy.empty((taps, rows))  # H_(R q + r) at [q, r]
        for first in range(0, rows, 16):
            r = numpy.arange(first, min(first + 16, rows))
            # r k reduced modulo K, exact in integers, so that the angle
            # is as accurate for the last taps as for the first.
            turns = (r[:, None] * k[None, :]) % self.K
            turned = wrapped[None, :] * numpy.exp((-2.0j * math.pi / self.K) * turns)
            grid[:, first:first + len(r)] = numpy.fft.fft(turned, axis=1).real.T
        return grid.ravel()[:self.K // 2 + 1]

    def amplitude(self, f):
        angle = 2.0 * math.pi * f / (self.M * self.FS) * self.j
        return float(self.half[0] + 2.0 * numpy.dot(self.half[1:], numpy.cos(angle)))

    def level(self, f):
        """20 log10 |H(f) / H(0)|, -inf at a zero of H."""
        ratio = abs(self.amplitude(f) / self.H0)
        return 20.0 * math.log10(ratio) if ratio > 0.0 else -math.inf

    def dense_levels(self):
        if self._dense_levels is None:
            with numpy.errstate(divide="ignore"):
                self._dense_levels = 20.0 * numpy.log10(numpy.abs(self.dense_h / self.H0))
        return self._dense_levels.copy()

    def _bounds(self, points, sign):
        """For each dense point i, a bound on what _refine can find between
        its neighbours i-1 and i+1: no sign*level there exceeds it. For a
        highest level, |H| is at most the largest of the three |H| plus
        between_points; for a lowest, at least the smallest minus it, when
        H keeps one sign over the three (else it may reach 0)."""
        last = len(self.dense_h) - 1
        around = numpy.stack([self.dense_h[numpy.maximum(points - 1, 0)], self.dense_h[points],
                              self.dense_h[numpy.minimum(points + 1, last)]])
        magnitude = numpy.abs(around)
        if sign > 0:
            extreme = numpy.max(magnitude, axis=0) + self.between_points
        else:
            one_sign = numpy.all(around > 0.0, axis=0) | numpy.all(around < 0.0, axis=0)
            extreme = numpy.where(one_sign, numpy.maximum(numpy.min(magnitude, axis=0) - self.between_points, 0.0), 0.0)
        with numpy.errstate(divide="ignore"):
            return sign * 20.0 * numpy.log10(extreme / abs(self.H0))

    def _refine(self, low, high, sign):
        """The frequency in [low, high] where sign*level is largest, by
        golden-section search (the bracket holds one extreme)."""
        a, b = low, high
        c, d = b - _GOLDEN * (b - a), a + _GOLDEN * (b - a)
        fc, fd = sign * self.level(c), sign * self.level(d)
        while b - a > BISECTION_WIDTH * self.FS:
            if fc >= fd:
                b, d, fd = d, c, fc
                c = b - _GOLDEN * (b - a)
                fc = sign * self.level(c)
            else:
                a, c, fc = c, d, fd
                d = a + _GOLDEN * (b - a)
                fd = sign * self.level(d)
        best = max((sign * self.level(f), f) for f in (low, high, c, d))
        return sign * best[0], best[1]

    def extreme(self, low, high, sign):
        """(level, frequency) of the highest (sign 1) or lowest (sign -1)
        level on [low, high]; None when the interval is empty."""
        if not low <= high:
            return None
        levels = self.dense_levels()
        inside = numpy.nonzero((self.dense_f >= low) & (self.dense_f <= high))[0]
        candidates = [(sign * self.level(low), low), (sign * self.level(high), high)]
        if len(inside):
            # Every scan point within REFINE_MARGIN_DB of the best is refined
            # between its neighbours: two lobes of nearly equal height may
            # swap once their peaks are found.
            # Of those, a point whose bracket cannot hold a level above the
            # best candidate found so far (its bound below that candidate)
            # cannot give the extreme and is not refined: the points are
            # taken from the highest bound down, and the rest dropped once
            # a bound falls below the best. The extreme found is the one
            # that refining every point would find.
            scanned = sign * levels[inside]
            best = numpy.max(scanned)
            points = inside[scanned >= best - REFINE_MARGIN_DB]
            bounds = numpy.asarray(self._bounds(points, sign))
            found = max(candidates)[0]
            for index in numpy.argsort(-bounds, kind="stable"):
                if bounds[index] < found:
                    break
                i = int(points[index])
                level, frequency = self._refine(max(low, self.dense_f[max(i - 1, 0)]),
                                                min(high, self.dense_f[min(i + 1, len(self.dense_f) - 1)]), sign)
                candidates.append((sign * level, frequency))
                found = max(found, sign * level)
        value, frequency = max(candidates)
        return sign * value, frequency

    def minus_3db(self):
        levels = self.dense_levels()
        below = numpy.nonzero(levels[1:] <= -3.0)[0]
        if not len(below):
            return None
        low, high = self.dense_f[below[0]], self.dense_f[below[0] + 1]
        while high - low > BISECTION_WIDTH * self.FS:
            middle = 0.5 * (low + high)
            if self.level(middle) <= -3.0:
                high = middle
            else:
                low = middle
        return 0.5 * (low + high)

    def first_null_above(self, edge):
        """The frequency of the first local minimum of |H| above edge, or None.

        A null within one grid step above the edge shows on the grid as a
        minimum at the last point at or below the edge: that point is looked
        at too, and its null refined on [edge, the next point] counts when
        it lies above the edge (not at the edge itself, where |H| merely
        rises)."""
        magnitude = numpy.abs(self.dense_h)
        inside = numpy.nonzero(self.dense_f > edge)[0]
        if not len(inside):
            return None
        for i in range(max(inside[0] - 1, 1), inside[-1]):
            if magnitude[i] <= magnitude[i - 1] and magnitude[i] < magnitude[i + 1]:
                null = self._refine(max(edge, self.dense_f[i - 1]), self.dense_f[i + 1], -1)[1]
                if null > edge:
                    return null
        return None


def matched_pair(taps):
    g = numpy.asarray(taps, dtype=float)
    return numpy.convolve(g, g)


def received(taps, pulse_alone=False):
    """What the receiver samples: the matched pair, or for a pulse that is
    Nyquist by itself (the full shape) the taps alone."""
    return numpy.array(taps, dtype=float) if pulse_alone else matched_pair(taps)


def measured_on(pulse_alone):
    """The name of what the ISI and the eye are measured on, for the labels."""
    return "pulse itself" if pulse_alone else "matched pair"


def isi(taps, m, pulse_alone=False):
    """(peak dB, total dB, sample count) of the matched pair (or the taps
    alone) sampled every M samples from its centre, the centre left out;
    None for a single tap. Every sample zero gives -inf for both."""
    pair = received(taps, pulse_alone)
    centre = len(pair) // 2
    offsets = numpy.arange(m, centre + 1, m)
    if not len(offsets):
        return None
    samples = numpy.concatenate((pair[centre + offsets], pair[centre - offsets]))
    reference = pair[centre]
    largest = numpy.max(numpy.abs(samples))
    power = numpy.sum(samples * samples)
    peak = 20.0 * math.log10(largest / abs(reference)) if largest > 0.0 else -math.inf
    total = 10.0 * math.log10(power / (reference * reference)) if power > 0.0 else -math.inf
    return peak, total, len(samples)


def convolution(a, b):
    """The full convolution of two real sequences, by FFT: its cost grows
    as (len(a) + len(b)) log(len(a) + len(b)), not as their product, and
    each value is off by a few ulps of sqrt(sum a^2 sum b^2)."""
    length = len(a) + len(b) - 1
    size = 1 << max(0, (length - 1).bit_length())
    return numpy.fft.irfft(numpy.fft.rfft(a, size) * numpy.fft.rfft(b, size), size)[:length]


def interpolated_pair(taps, m, pulse_alone=False):
    """The matched pair (or the taps alone) interpolated band-limited (sum of
    h[n] sinc(x - n)) to m*u points per symbol; gives (values, u) with the
    centre at the middle.

    At x = n the sum is h[n] itself. Between, the points of one fraction
    r/u, x = p + r/u, form the convolution of h with sinc(k + r/u),
    k = -(P-1) .. P-2 for the P values of h: one FFT convolution per
    fraction, so the cost grows as u P log P, not as u P^2."""
    pair = received(taps, pulse_alone)
    u = max(1, math.ceil(EYE_POINTS_PER_SYMBOL / m))
    count = len(pair)
    values = numpy.empty((count - 1) * u + 1)
    values[::u] = pair
    whole = numpy.arange(-(count - 1), count - 1, dtype=float)
    for r in range(1, u):
        kernel = numpy.sinc(whole + r / u)
        # Index p + count - 1 of the convolution is the point x = p + r/u.
        values[r::u] = convolution(pair, kernel)[count - 1:2 * count - 2]
    return values, u


def eye_openings(taps, m, pulse_alone=False):
    """(vertical, horizontal) worst-case eye openings of the matched pair (or
    the taps alone) for +-1 symbols: the vertical one as a fraction of the centre level at the
    sampling instant, the horizontal one in symbol periods; the opening at
    an offset tau is h(tau) - sum over k != 0 of |h(tau + k)| (symbol
    periods), the smallest value any symbol sequence can give there."""
    values, u = interpolated_pair(taps, m, pulse_alone)
    period = m * u
    centre = (len(values) - 1) // 2
    reference = values[centre]
    padded = numpy.concatenate((numpy.zeros(period), values, numpy.zeros(period)))
    offsets = numpy.arange(-period // 2, period // 2 + 1)
    inner = numpy.empty(len(offsets))
    for index, offset in enumerate(offsets):
        position = centre + period + offset
        others = padded[position % period::period]
        inner[index] = padded[position] - (numpy.sum(numpy.abs(others)) - abs(padded[position]))
    inner /= reference
    return openings_of(inner, period)


def openings_of(inner, period):
    """(vertical, horizontal) from the opening inner[i] at the offsets
    -period//2 .. period//2 (samples) about the sampling instant, as a
    fraction of the centre level: the vertical opening is the value at the
    instant, the horizontal one the width in symbol periods over which it
    stays above zero, ended linearly between the last open and the first
    closed offset, at most one period."""
    middle = period // 2
    vertical = inner[middle]
    if vertical <= 0.0:
        return vertical, 0.0
    width = 0.0
    for direction in (1, -1):
        index = middle
        while 0 <= index + direction < len(inner) and inner[index + direction] > 0.0:
            index += direction
        span = abs(index - middle)
        if 0 <= index + direction < len(inner):
            # Linear between the last open and the first closed offset.
            span += inner[index] / (inner[index] - inner[index + direction])
        width += span
    return vertical, min(width / period, 1.0)


def eye_traces(taps, m, seed, pulse_alone=False):
    """Traces of two symbol periods each, centred on symbol instants, of
    random +-1 symbols shaped by the taps and filtered by them again (not
    filtered again for pulse_alone): one
    trace for each of EYE_SYMBOLS symbols, with the symbols that the pair
    reaches on either side drawn too, however long the pair."""
    values, u = interpolated_pair(taps, m, pulse_alone)
    period = m * u
    span = len(values) // period + 1
    count = EYE_SYMBOLS + 2 * span
    rng = numpy.random.default_rng(seed)
    symbols = rng.choice((-1.0, 1.0), count)
    impulses = numpy.zeros(count * period)
    impulses[::period] = symbols
    signal = convolution(impulses, values)
    delay = (len(values) - 1) // 2
    time = numpy.arange(-period, period + 1) / period
    traces = []
    for k in range(span, span + EYE_SYMBOLS):
        start = delay + k * period - period
        traces.append(signal[start:start + 2 * period + 1] / values[delay])
    return time, traces


def figures(taps, m, fs, alpha, pulse_alone=False):
    """The design's figures, in print order, as Figure records; the ISI and
    the eye openings of the taps alone for pulse_alone (the full shape)."""
    result = []
    response = Response(taps, m, fs)
    half = fs / 2.0
    if response.H0 == 0.0:
        reason = "H(0) is 0, so there is no level relative to it"
        for name in ("-3 dB frequency", "pass-band ripple", "stop-band attenuation", "sidelobe attenuation"):
            result.append(Figure(name, None, reason))
    else:
        f3 = response.minus_3db()
        result.append(Figure("-3 dB frequency", f3, f"({f3 / half:.4f} of FS/2 = {number(half)})") if f3 is not None
                      else Figure("-3 dB frequency", None, f"the level stays above -3 dB up to M*FS/2 = "
                                                          f"{number(m * half)}"))
        if alpha is None:
            for name in ("pass-band ripple", "stop-band attenuation", "sidelobe attenuation"):
                result.append(Figure(name, None, "needs ALPHA: give --alpha"))
        else:
            result += band_figures(response, alpha)
    on = measured_on(pulse_alone)
    pair_isi = isi(taps, m, pulse_alone)
    if pair_isi is None:
        result.append(Figure("peak ISI", None, "a single tap"))
        result.append(Figure("total ISI", None, "a single tap"))
    elif pulse_alone and pair_isi[0] == -math.inf:
        # A raised cosine is zero at every whole symbol period, and so are
        # its windowed, scaled taps there: no level to give.
        reason = f"every pulse sample off the centre is zero ({on})"
        result.append(Figure("peak ISI", None, reason))
        result.append(Figure("total ISI", None, reason))
    else:
        peak, total, count = pair_isi
        result.append(Figure("peak ISI", peak, f"dB ({on}, largest of {count} samples every M from the centre)"))
        result.append(Figure("total ISI", total, f"dB ({on}, power of the {count} samples)"))
    g = numpy.asarray(taps, dtype=float)
    gain = numpy.sum(g)
    if gain != 0.0:
        bandwidth = m * half * numpy.sum(g * g) / (gain * gain)
        result.append(Figure("noise bandwidth", bandwidth, f"(one-sided; {bandwidth / half:.4f} of FS/2)"))
    else:
        result.append(Figure("noise bandwidth", None, "the taps sum to 0"))
    vertical, horizontal = eye_openings(taps, m, pulse_alone)
    result.append(Figure("vertical eye opening", vertical,
                         f"of the centre level ({on}, worst case of +-1 symbols)"))
    result.append(Figure("horizontal eye opening", horizontal,
                         f"symbol periods ({on}, worst case of +-1 symbols)"))
    return result


def band_figures(response, alpha):
    fs, m = response.FS, response.M
    top = m * fs / 2.0
    pass_edge, stop_edge = (1.0 - alpha) * fs / 2.0, (1.0 + alpha) * fs / 2.0
    result = []
    if pass_edge < 0.0:
        result.append(Figure("pass-band ripple", None, f"no pass band: (1 - ALPHA)*FS/2 = {number(pass_edge)} "
                                                       "is below 0"))
    else:
        high = response.extreme(0.0, min(pass_edge, top), 1)
        low = response.extreme(0.0, min(pass_edge, top), -1)
        result.append(Figure("pass-band ripple", high[0] - low[0], f"dB (0 to {number(pass_edge)})"))
    if stop_edge >= top:
        reason = f"no frequency above (1 + ALPHA)*FS/2 = {number(stop_edge)} up to M*FS/2 = {number(top)}"
        result.append(Figure("stop-band attenuation", None, reason))
        result.append(Figure("sidelobe attenuation", None, reason))
        return result
    start = max(stop_edge, 0.0)
    peak = response.extreme(start, top, 1)
    result.append(Figure("stop-band attenuation", -peak[0],
                         f"dB (the highest level above {number(stop_edge)}, at {number(peak[1])})"))
    null = response.first_null_above(start)
    lobe = response.extreme(null, top, 1) if null is not None else None
    if lobe is None:
        result.append(Figure("sidelobe attenuation", None, f"no null of H above {number(stop_edge)}"))
    else:
        result.append(Figure("sidelobe attenuation", -lobe[0],
                             f"dB (the highest level beyond the first null above {number(stop_edge)}, "
                             f"at {number(lobe[1])}; the null at {number(null)})"))
    return result


def warning_for(alpha):
    """The warning line for an ALPHA outside [0, 1], or None."""
    if alpha is None or 0.0 <= alpha <= 1.0:
        return None
    side = "above 1" if alpha > 1.0 else "below 0"
    return (f"warning: ALPHA = {number(alpha)} is {side}: the pulse is not a proper square-root raised cosine; "
            "the figures are those of these taps, and those that cannot be found say why")


def draw(path, image_format, design, seed):
    """Writes the picture (png, svg or pdf): the taps, the eye of the
    matched pair, the whole magnitude response as written and a zoom on the
    band of interest. `design` has t, g, M, L, FS, alpha (or None), f and
    level; and optionally `quantised`, the fixed-point taps as reals (its g,
    its label and its levels on f), drawn beside the float ones,
    `magnitude_title`, `choices_text` (the designer's choices, for the
    title) and `pulse_alone` (the eye of the taps alone)."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    figure, ((impulse, eye), (magnitude, zoom)) = pyplot.subplots(2, 2, figsize=(13.0, 8.5))
    alpha_text = number(design.alpha) if design.alpha is not None else "?"
    title = f"rrcdesign: FS = {design.FS:.7g}, M = {design.M}, L = {design.L}, ALPHA = {alpha_text}"
    choices_text = getattr(design, "choices_text", None)
    figure.suptitle(title + (f"; {choices_text}" if choices_text else ""))

    draw_impulse(impulse, design)
    draw_eye(eye, design, seed)
    draw_magnitude(magnitude, design)
    draw_zoom(zoom, design)
    figure.tight_layout()
    # No creation date in the image, so the same files give the same image.
    metadata = {"svg": {"Date": None}, "pdf": {"CreationDate": None}}.get(image_format, {})
    figure.savefig(path, format=image_format, metadata=metadata)
    pyplot.close(figure)


def draw_eye(eye, design, seed):
    """The eye diagram of the matched pair (of the pulse itself when the
    design's pulse_alone is true) on one matplotlib axes: EYE_SYMBOLS random
    symbols of the seed, two symbol periods per trace."""
    pulse_alone = getattr(design, "pulse_alone", False)
    time, traces = eye_traces(design.g, design.M, seed, pulse_alone)
    period = (len(time) - 1) // 2
    if period > EYE_DRAWN_PER_SYMBOL:
        # Band-limited traces are smooth at EYE_DRAWN_PER_SYMBOL points a
        # symbol; all M of a long design's (400 traces of 16385 points at
        # M = 8192) would take matplotlib some 400 MB. The ends and the
        # sampling instant stay among the points drawn.
        drawn = numpy.unique(numpy.round(numpy.linspace(0, 2 * period, 2 * EYE_DRAWN_PER_SYMBOL + 1)).astype(int))
        time, traces = time[drawn], [trace[drawn] for trace in traces]
    # One line, the traces separated by NaN: far faster to draw than one
    # line per trace.
    gap = numpy.array([numpy.nan])
    eye.plot(numpy.concatenate([numpy.concatenate((time, gap)) for _ in traces]),
             numpy.concatenate([numpy.concatenate((trace, gap)) for trace in traces]),
             color="tab:blue", linewidth=0.4, alpha=0.6)
    eye.axvline(0.0, color="grey", linestyle=":", linewidth=1.0)
    eye.set_xlim(-1.0, 1.0)
    eye.set_xlabel("t (symbol periods, 0 at the sampling instant)")
    eye.set_ylabel("pulse train (centre = 1)" if pulse_alone else "matched-filter output (centre = 1)")
    eye.set_title(f"Eye diagram of the {measured_on(pulse_alone)} ({EYE_SYMBOLS} random symbols, seed {seed})")
    eye.grid(True, alpha=0.3)


def draw_zoom(zoom, design):
    """The level of H(f) itself, between the grid points too, from 0 to
    1.5 (1 + |ALPHA|) FS/2 on one matplotlib axes, with the band marked."""
    quantised = getattr(design, "quantised", None)
    response = Response(design.g, design.M, design.FS)
    spread = abs(design.alpha) if design.alpha is not None else 0.0
    right = min(1.5 * (1.0 + spread) * design.FS / 2.0, design.M * design.FS / 2.0)
    shown = response.dense_f <= right
    if response.H0 != 0.0:
        with numpy.errstate(divide="ignore"):
            zoom_levels = response.dense_levels()[shown]
        zoom.plot(response.dense_f[shown], numpy.maximum(zoom_levels, -400.0), linewidth=1.0,
                  label="g" if quantised else None)
        if quantised is not None and Response(quantised.g, design.M, design.FS).H0 != 0.0:
            with numpy.errstate(divide="ignore"):
                quantised_levels = Response(quantised.g, design.M, design.FS).dense_levels()[shown]
            zoom.plot(response.dense_f[shown], numpy.maximum(quantised_levels, -400.0), linewidth=0.8,
                      color="tab:purple", label=quantised.label)
        zoom_finite = zoom_levels[numpy.isfinite(zoom_levels)]
        zoom.set_ylim(max(numpy.min(zoom_finite) - 10.0, -200.0) if len(zoom_finite) else -200.0, 10.0)
    zoom.set_xlim(0.0, right)
    zoom.set_title("Zoom: 0 to 1.5 (1 + |ALPHA|) FS/2 (H(f) between the grid points too)")

    mark_band(zoom, design)


def draw_impulse(impulse, design):
    """The taps against their times on one matplotlib axes: stems, or a line
    with markers above 129 taps (stems of a long filter merge into a solid
    area)."""
    import matplotlib.pyplot as pyplot

    quantised = getattr(design, "quantised", None)
    if len(design.g) > 129:
        impulse.plot(design.t, design.g, linewidth=0.8, marker=".", markersize=2.5, label="g")
        impulse.axhline(0.0, linewidth=0.5, color="grey")
    else:
        markers, stems, base = impulse.stem(design.t, design.g, label="g")
        pyplot.setp(markers, markersize=3)
        pyplot.setp(stems, linewidth=0.8)
        pyplot.setp(base, linewidth=0.5, color="grey")
    if quantised is not None:
        # The fixed-point taps q 2^-F on the same scale, beside the float ones.
        impulse.plot(design.t, quantised.g, linestyle="none", marker="x", markersize=3.5, color="tab:purple",
                     label=quantised.label)
        impulse.legend(loc="upper right", fontsize="small")
    impulse.set_xlabel("t (symbol periods)")
    impulse.set_ylabel("g(t)")
    impulse.set_title(f"Impulse response ({len(design.g)} taps)")
    impulse.grid(True, alpha=0.3)


def draw_magnitude(magnitude, design):
    """The written response grid and its levels on one matplotlib axes,
    with the band edges, FS/2 and -3 dB marked."""
    levels = [level if math.isfinite(level) else -400.0 for level in design.level]
    finite = [level for level in design.level if math.isfinite(level)]
    bottom = max(min(finite) - 10.0, -200.0) if finite else -200.0
    magnitude.plot(design.f, levels, linewidth=1.0, label="g" if getattr(design, "quantised", None) else None)
    quantised = getattr(design, "quantised", None)
    if quantised is not None and quantised.level is not None:
        magnitude.plot(design.f, [level if math.isfinite(level) else -400.0 for level in quantised.level],
                       linewidth=0.8, color="tab:purple", label=quantised.label)
    magnitude.set_ylim(bottom, 10.0)
    magnitude.set_xlim(design.f[0], design.f[-1])
    magnitude.set_title(getattr(design, "magnitude_title", "Magnitude response (the response file)"))
    mark_band(magnitude, design)


def mark_band(axes, design):
    """FS/2, the band edges (1 -+ ALPHA) FS/2 and -3 dB on a magnitude axes."""
    unit = "frequency (unit of FS: Hz when FS is in symbols per second)"
    edges = None
    if design.alpha is not None:
        edges = ((1.0 - design.alpha) * design.FS / 2.0, (1.0 + design.alpha) * design.FS / 2.0)
    axes.axvline(design.FS / 2, color="grey", linestyle=":", linewidth=1.0, label="FS/2")
    if edges is not None:
        for edge, name, colour in zip(edges, ("(1 - ALPHA) FS/2", "(1 + ALPHA) FS/2"), ("tab:green", "tab:red")):
            axes.axvline(edge, color=colour, linestyle="--", linewidth=1.0, label=name)
    axes.axhline(-3.0, color="tab:orange", linestyle=":", linewidth=0.8, label="-3 dB")
    axes.legend(loc="upper right", fontsize="small")
    axes.set_xlabel(unit)
    axes.set_ylabel("level (dB, relative to f = 0)")
    axes.grid(True, alpha=0.3)


# The panels of plot_design in the order its axes take them: the pair that
# one and two axes get first, then rrcplot's other two.
PANELS = ("impulse", "magnitude", "eye", "zoom")


def plot_design(design, ax=None, seed=1):
    """The panels of rrcplot for a design of the rrcdesign module (its t,
    taps, m, l, fs, alpha, frequencies and levels_db): with ax None, all
    four in a new 2 x 2 figure as rrcplot draws them; otherwise into the
    axes given, one matplotlib Axes or a sequence (or array) of one to four,
    which take the impulse response, the magnitude response, the eye of
    the matched pair (of the pulse itself for the full shape; its symbols
    drawn from `seed`) and the zoom on the band, in this order. Returns the
    figure."""
    import types

    import matplotlib.pyplot as pyplot

    # The full shape's eye is the pulse's own, as rrcplot draws it.
    values = types.SimpleNamespace(t=design.t, g=design.taps, M=design.m, L=design.l, FS=design.fs,
                                   alpha=design.alpha, f=design.frequencies, level=design.levels_db,
                                   pulse_alone=getattr(design, "pulse_shape", "root") == "full")
    if ax is None:
        figure, grid = pyplot.subplots(2, 2, figsize=(13.0, 8.5))
        # rrcplot's places: the taps and the eye above, the responses below.
        axes = [grid[0][0], grid[1][0], grid[0][1], grid[1][1]]
    else:
        axes = list(numpy.ravel(numpy.array([ax], dtype=object)))
        if not 1 <= len(axes) <= len(PANELS):
            raise ValueError(f"ax must be one matplotlib Axes or 1 to {len(PANELS)} of them, not {len(axes)}")
        figure = axes[0].figure
    drawers = {"impulse": draw_impulse, "magnitude": draw_magnitude,
               "eye": lambda axes, values: draw_eye(axes, values, seed), "zoom": draw_zoom}
    for axes_of_panel, panel in zip(axes, PANELS):
        drawers[panel](axes_of_panel, values)
    if ax is None:
        figure.tight_layout()
    return figure
