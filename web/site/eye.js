// The eye diagram of the matched pair, as rrcplot draws it: random ±1
// symbols shaped by the taps and filtered by them again, cut into traces of
// two symbol periods centred on the symbol instants. A raised cosine (the
// full shape) is a Nyquist pulse by itself, so its eye is that of the taps
// alone, not filtered again. Plain numbers, no drawing, so that the
// design's worker computes it beside the design.

// The pulse is interpolated to at least this many points per symbol.
export const EYE_POINTS_PER_SYMBOL = 32;
export const EYE_SYMBOLS = 400;

// The taps convolved with themselves.
export function matchedPair(taps) {
  const n = taps.length;
  const pair = new Float64Array(2 * n - 1);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) pair[i + j] += taps[i] * taps[j];
  }
  return pair;
}

// The pulse interpolated band-limited, sum over n of pulse[n] sinc(x - n),
// at u points per sample (m u per symbol). Between the samples
// sin(pi (x - n)) = (-1)^n sin(pi x), so each point costs one division per
// sample.
function interpolatedPulse(pulse, u) {
  const values = new Float64Array((pulse.length - 1) * u + 1);
  const signed = pulse.map((p, n) => (n % 2 === 0 ? p : -p));
  for (let i = 0; i < values.length; i++) {
    if (i % u === 0) {
      values[i] = pulse[i / u];
      continue;
    }
    const x = i / u;
    let sum = 0;
    for (let n = 0; n < pulse.length; n++) sum += signed[n] / (x - n);
    values[i] = (Math.sin(Math.PI * x) / Math.PI) * sum;
  }
  return values;
}

// A small seeded generator (mulberry32): the same symbols at every design.
function randomSigns(count, seed) {
  let state = seed >>> 0;
  const signs = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    signs[i] = ((t ^ (t >>> 14)) >>> 0) < 0x80000000 ? -1 : 1;
  }
  return signs;
}

// The traces for taps g(-N..N) at m samples per symbol: {x, y}, the traces
// one after another with NaN between them in both, x in symbol periods from
// -1 to 1, y relative to the pulse's centre. The pulse is the matched pair,
// or with `pulse` the taps themselves. Every one of the EYE_SYMBOLS traces
// has the symbols that the pulse reaches on either side.
export function eyeTraces(taps, m, { seed = 1, pulse = false } = {}) {
  const u = Math.max(1, Math.ceil(EYE_POINTS_PER_SYMBOL / m));
  const values = interpolatedPulse(pulse ? Float64Array.from(taps) : matchedPair(taps), u);
  const period = m * u;
  const span = Math.floor(values.length / period) + 1;
  const symbols = randomSigns(EYE_SYMBOLS + 2 * span, seed);
  const delay = (values.length - 1) / 2;
  const centre = values[delay];
  const points = 2 * period + 1;
  const x = new Float64Array(EYE_SYMBOLS * (points + 1));
  const y = new Float64Array(EYE_SYMBOLS * (points + 1));
  let at = 0;
  for (let k = span; k < span + EYE_SYMBOLS; k++) {
    const start = delay + k * period - period;
    for (let i = 0; i < points; i++) {
      // signal[q] = sum over symbols j of s[j] values[q - j period]
      const q = start + i;
      let sum = 0;
      const first = Math.max(0, Math.ceil((q - values.length + 1) / period));
      const last = Math.min(symbols.length - 1, Math.floor(q / period));
      for (let j = first; j <= last; j++) sum += symbols[j] * values[q - j * period];
      x[at] = (i - period) / period;
      y[at] = sum / centre;
      at++;
    }
    x[at] = NaN;
    y[at] = NaN;
    at++;
  }
  return { x, y };
}
