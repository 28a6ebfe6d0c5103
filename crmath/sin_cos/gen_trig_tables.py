#!/usr/bin/env python3
"""Generates the constant tables of crmath's sine and cosine from pi alone,
computed here with exact integer arithmetic (Machin's formula), so that no
digit comes from another library:

  two_over_pi_table.h   the bits of 2/pi, for the large-argument
                        reduction (Payne-Hanek);
  trig_tables.h         the Cody-Waite parts of pi/256, 256/pi, the
                        double-double table of cos and sin at k*pi/256
                        (k = 0..511), the fixed-point table of
                        sin(i*pi/256) (i = 0..128) and pi/256 in fixed
                        point, for the accurate path;

both in crmath/sin_cos/, beside this script.

Every value is computed as an integer interval [lo, hi] around the exact
value scaled by 2^Q, and each rounding is checked to give the same result at
both ends of the interval, so a printed bit is never a guess.

Run from anywhere:  python3 crmath/sin_cos/gen_trig_tables.py
"""
from fractions import Fraction
import os

Q = 1800            # working precision, bits after the binary point
TWO_OVER_PI_WORDS = 24   # 1536 bits: enough for exponents up to 1023 (see header)
FIXED_WORDS = 6     # fraction words of the accurate path's widest precision


def arctan_inv(n, q):
    """Interval of arctan(1/n) * 2^q for an integer n >= 2, by its alternating
    series; each floor division errs by less than 1, the tail by less than
    the first omitted term (which is 0 once the loop stops)."""
    total = 0
    power = (1 << q) // n   # floor(2^q / n^(2j+1)), error < 1
    j = 0
    terms = 0
    n2 = n * n
    while power:
        term = power // (2 * j + 1)
        total += -term if j % 2 else term
        power //= n2
        j += 1
        terms += 1
    # each term errs by less than 2 (two floors), the first omitted is < 1
    return total - 2 * terms - 1, total + 2 * terms + 1


def pi_interval(q):
    """pi = 16 arctan(1/5) - 4 arctan(1/239) (Machin), as [lo, hi] * 2^-q."""
    a_lo, a_hi = arctan_inv(5, q)
    b_lo, b_hi = arctan_inv(239, q)
    return 16 * a_lo - 4 * b_hi, 16 * a_hi - 4 * b_lo


PI_LO, PI_HI = pi_interval(Q)
assert PI_LO < PI_HI and PI_HI - PI_LO < 1 << 20


def floor_div_checked(num_lo, num_hi, den_lo, den_hi):
    """floor(num/den) for num in [num_lo, num_hi], den in [den_lo, den_hi] > 0,
    asserting that the interval gives a single answer."""
    a = num_lo // den_hi
    b = num_hi // den_lo
    assert a == b, "interval too wide to decide a bit"
    return a


def round_double_checked(lo, hi, q):
    """The double nearest to a value known to lie in [lo, hi] * 2^-q.
    Python's Fraction -> float conversion is correctly rounded."""
    a = float(Fraction(lo, 1 << q))
    b = float(Fraction(hi, 1 << q))
    assert a == b, "interval straddles a rounding boundary"
    return a


def sin_cos_interval(num, den, q):
    """Intervals of sin(theta) and cos(theta) * 2^q for theta = pi*num/den,
    0 <= theta <= pi/2 + something small. Taylor series in fixed point with
    a guard of 64 bits: every floor errs by less than 1 unit of 2^-(q+64),
    and the alternating tail is below the last term computed (which is 0)."""
    g = q + 64
    # theta * 2^g, an interval from pi's
    t_lo = (PI_LO << 64) * num // den
    t_hi = -((-(PI_HI << 64) * num) // den)
    results = []
    for t in (t_lo, t_hi):
        t2 = t * t >> g
        s = 0
        term = t
        n = 1
        while term:
            s += term if n % 4 == 1 else -term
            term = term * t2 >> g
            term //= (n + 1) * (n + 2)
            n += 2
        c = 0
        term = 1 << g
        n = 0
        while term:
            c += term if n % 4 == 0 else -term
            term = term * t2 >> g
            term //= (n + 1) * (n + 2)
            n += 2
        results.append((s, c))
    # sin grows and cos falls on [0, pi/2]; widen by the floor errors (at most
    # a few per term, at most a few hundred terms) and the width of theta.
    slack = 1 << 12
    (s0, c0), (s1, c1) = results
    s_lo, s_hi = min(s0, s1) - slack, max(s0, s1) + slack
    c_lo, c_hi = min(c0, c1) - slack, max(c0, c1) + slack
    return ((s_lo >> 64), ((s_hi >> 64) + 1)), ((c_lo >> 64), ((c_hi >> 64) + 1))


def sin_cos_k(k):
    """Intervals (2^-Q scale) of sin and cos of k*pi/256 for any integer k,
    by reduction to the first quadrant (exact symmetries)."""
    k %= 512
    quadrant, i = divmod(k, 128)
    if i == 0:
        s, c = (0, 0), (1 << Q, 1 << Q)
    else:
        s, c = sin_cos_interval(i, 256, Q)
    neg = lambda iv: (-iv[1], -iv[0])
    if quadrant == 0:
        return s, c
    if quadrant == 1:
        return c, neg(s)
    if quadrant == 2:
        return neg(s), neg(c)
    return neg(c), s


def double_double(iv):
    """hi = RN(v), lo = RN(v - hi): the pair whose sum is v to 2^-106 |v|."""
    lo, hi = iv
    h = round_double_checked(lo, hi, Q)
    hq = int(Fraction(h) * (1 << Q))
    assert Fraction(h) * (1 << Q) == hq
    l = round_double_checked(lo - hq, hi - hq, Q)
    return h, l


def hexd(v):
    if v == 0:
        return "0.0"
    return v.hex()


def words_of(value_int, nwords):
    return [(value_int >> (64 * (nwords - 1 - j))) & ((1 << 64) - 1) for j in range(nwords)]


def gen_two_over_pi():
    nbits = 64 * TWO_OVER_PI_WORDS
    # floor(2^nbits * 2/pi): 2/pi < 1, so these are the first nbits bits after
    # the binary point.
    v = floor_div_checked(1 << (nbits + 1 + Q), 1 << (nbits + 1 + Q), PI_LO, PI_HI)
    assert v < 1 << nbits
    w = words_of(v, TWO_OVER_PI_WORDS)
    lines = [
        "// Generated by crmath/sin_cos/gen_trig_tables.py from pi computed with exact",
        "// integer arithmetic (Machin's formula). Do not edit.",
        "//",
        f"// The first {nbits} bits of 2/pi after the binary point, most significant",
        "// first: word j holds the bits of weights 2^-(64j+1) .. 2^-(64j+64).",
        "// 2/pi < 1 has no integer part. The reduction of x = m 2^e (m < 2^53,",
        "// e <= 971) needs the bits from weight 2^-(e-1) on, for 64 (L+2) bits",
        f"// with L <= {FIXED_WORDS}: up to bit 971 + 512 = 1483 < {nbits}.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace crmath::detail {",
        "",
        f"inline constexpr int two_over_pi_words = {TWO_OVER_PI_WORDS};",
        "inline constexpr std::uint64_t two_over_pi_bits[two_over_pi_words] = {",
    ]
    for j in range(0, len(w), 3):
        lines.append("    " + " ".join(f"0x{x:016x}ull," for x in w[j:j + 3]))
    lines += ["};", "", "}  // namespace crmath::detail", ""]
    return "\n".join(lines)


def split_pi_over_256(boundaries):
    """pi/256 = P1 + ... + Pk + P(k+1) + delta: Pi is the rest of pi/256
    truncated to a multiple of 2^-b for the i-th of `boundaries` (pi/256 is
    in [2^-7, 2^-6), its leading bit 2^-7), P(k+1) = RN(rest). Gives the
    parts as doubles (each exact) and the bound on |delta| over pi's
    interval."""
    lo, hi = PI_LO, PI_HI
    acc = Fraction(0)
    parts = []
    for b in boundaries:
        rem_lo = Fraction(lo, 1 << Q) / 256 - acc
        rem_hi = Fraction(hi, 1 << Q) / 256 - acc
        t_lo = (rem_lo * (1 << b)).__floor__()
        t_hi = (rem_hi * (1 << b)).__floor__()
        assert t_lo == t_hi
        part = Fraction(t_lo, 1 << b)
        parts.append(part)
        acc += part
    rem_lo = Fraction(lo, 1 << Q) / 256 - acc
    rem_hi = Fraction(hi, 1 << Q) / 256 - acc
    last = float(rem_lo)
    assert last == float(rem_hi)
    out = [float(p) for p in parts]
    for p, f in zip(parts, out):
        assert Fraction(f) == p
    delta_bound = max(abs(rem_lo - Fraction(last)), abs(rem_hi - Fraction(last)))
    return out + [last], delta_bound


def cody_waite_parts():
    """pi/256 = C1 + C2 + C3 + C4 + delta: C1 has the first 31 significant
    bits of pi/256 (to 2^-37), C2 the next 32, C3 the next 28 (each
    truncated, so at most that many significant bits), C4 = RN(rest)."""
    return split_pi_over_256([37, 37 + 32, 37 + 32 + 28])


def wide_cody_waite_parts():
    """pi/256 = W1 + W2 + W3 + W4 + W5 + delta for the wide range: W1 .. W4
    each hold the next 30 bits (truncated at 2^-36, 2^-66, 2^-96, 2^-126),
    W5 = RN(rest)."""
    return split_pi_over_256([36, 66, 96, 126])


def min_distance_to_half_pi_multiples(limit, start=1):
    """The smallest |x - m pi/2| over doubles x in [start, limit) and integers
    m, with the m and x attaining it; and the same over all doubles nearest a
    multiple (those are the only candidates)."""
    best = None
    pi = Fraction(PI_LO + PI_HI, 2 << Q)
    m = 1
    while True:
        v = pi * m / 2
        if v >= limit:
            break
        if v < start:
            m += 1
            continue
        e = v.numerator.bit_length() - v.denominator.bit_length()
        if Fraction(1 << e) > v if e >= 0 else Fraction(1, 1 << -e) > v:
            e -= 1
        ulp = Fraction(2) ** (e - 52)
        n = (v / ulp).__floor__()
        for cand in (n, n + 1):
            x = cand * ulp
            d = abs(x - v)
            if best is None or d < best[0]:
                best = (d, m, x)
        m += 1
    return best


def min_distance_to_table_points(limit, start=0):
    """The smallest |x - k pi/256| over doubles x and integers k >= 1 with
    start <= k pi/256 < limit, by exact integer arithmetic at 2^-Q: for each
    k the candidates are the two doubles around k pi/256."""
    best = None
    k = max(1, (start * 256 * (1 << Q)) // PI_HI - 1)
    while True:
        lo = (PI_LO * k) >> 8
        hi = ((PI_HI * k) >> 8) + 1
        if hi >= limit << Q:
            break
        if lo < start << Q:
            k += 1
            continue
        e = lo.bit_length() - 1 - Q        # k pi/256 in [2^e, 2^(e+1))
        assert (hi.bit_length() - 1 - Q) == e
        ulp_shift = Q + e - 52
        ulp = 1 << ulp_shift
        d_lo = min(lo % ulp, ulp - lo % ulp)
        d_hi = min(hi % ulp, ulp - hi % ulp)
        d = min(d_lo, d_hi) - (hi - lo)    # a lower bound over the interval
        if best is None or d < best[0]:
            best = (d, k)
        k += 1
    return best


def gen_trig_tables():
    c, delta_bound = cody_waite_parts()
    import math
    inv = round_double_checked(((256 << (2 * Q)) // PI_HI), -((-(256 << (2 * Q))) // PI_LO), Q)
    d, m, x = min_distance_to_half_pi_multiples(8192)
    dlog = math.log2(float(d))
    dk, kk = min_distance_to_table_points(8192)
    dklog = math.log2(dk / (1 << Q))
    w, wide_delta_bound = wide_cody_waite_parts()
    wd, wm, wx = min_distance_to_half_pi_multiples(65536, 8192)
    wdlog = math.log2(float(wd))
    wdk, wkk = min_distance_to_table_points(65536, 8192)
    wdklog = math.log2(wdk / (1 << Q))
    lines = [
        "// Generated by crmath/sin_cos/gen_trig_tables.py from pi computed with exact",
        "// integer arithmetic (Machin's formula). Do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace crmath::detail {",
        "",
        "// pi/256 = cw_c1 + cw_c2 + cw_c3 + cw_c4 + delta. cw_c1 holds the first 31",
        "// significant bits of pi/256, cw_c2 the next 32 and cw_c3 the next 28",
        "// (truncated, so each has at most that many significant bits), cw_c4 the",
        f"// rest rounded to nearest; |delta| < 2^{math.ceil(math.log2(float(delta_bound)) * 100) / 100:.2f}.",
        "// For an integer |k| < 2^20 the products k*cw_c1, k*cw_c2 and k*cw_c3 need",
        "// at most 51, 52 and 48 bits, so they are exact doubles.",
        f"inline constexpr double cw_c1 = {hexd(c[0])};",
        f"inline constexpr double cw_c2 = {hexd(c[1])};",
        f"inline constexpr double cw_c3 = {hexd(c[2])};",
        f"inline constexpr double cw_c4 = {hexd(c[3])};",
        "",
        "// 256/pi rounded to nearest.",
        f"inline constexpr double inv_pi_256 = {hexd(inv)};",
        "",
        "// Over the doubles x in [1, 8192), the smallest distance to a multiple m",
        f"// of pi/2 is 2^{dlog:.2f}, at m = {m}, x = {float(x).hex()}",
        "// (below 1 the only multiple is 0, and |x - 0| = |x|).",
        f"inline constexpr double min_r_near_half_pi_multiple_log2 = {dlog:.2f};",
        "",
        "// Over the doubles x in [0, 8192), the distance to the nearest multiple",
        f"// k pi/256 with k >= 1 is at least 2^{math.floor(dklog * 100) / 100:.2f} (the bound is reached",
        f"// near k = {kk}).",
        "",
        "// The wide range [8192, 65536), where |k| < 2^16 * 256/pi + 1 < 2^22.35:",
        "// pi/256 = cw_wide_c1 + ... + cw_wide_c5 + delta. cw_wide_c1 .. cw_wide_c4",
        "// hold 30 significant bits each (pi/256 truncated at 2^-36, the rest at",
        "// 2^-66, 2^-96 and 2^-126), cw_wide_c5 the rest rounded to nearest;",
        f"// |delta| < 2^{math.ceil(math.log2(float(wide_delta_bound)) * 100) / 100:.2f}. For an integer |k| < 2^23 the products",
        "// k*cw_wide_c1 .. k*cw_wide_c4 need at most 53 bits, so they are exact.",
        f"inline constexpr double cw_wide_c1 = {hexd(w[0])};",
        f"inline constexpr double cw_wide_c2 = {hexd(w[1])};",
        f"inline constexpr double cw_wide_c3 = {hexd(w[2])};",
        f"inline constexpr double cw_wide_c4 = {hexd(w[3])};",
        f"inline constexpr double cw_wide_c5 = {hexd(w[4])};",
        "",
        "// Over the doubles x in [8192, 65536), the smallest distance to a",
        f"// multiple m of pi/2 is 2^{wdlog:.2f}, at m = {wm}, x = {float(wx).hex()}.",
        f"inline constexpr double min_r_near_half_pi_multiple_wide_log2 = {wdlog:.2f};",
        "",
        "// Over the doubles x in [8192, 65536), the distance to the nearest",
        f"// multiple k pi/256 is at least 2^{math.floor(wdklog * 100) / 100:.2f} (the bound is reached near",
        f"// k = {wkk}).",
        "",
        "// cos and sin of k*pi/256 for k = 0..511 as double-double pairs",
        "// (hi = RN(v), lo = RN(v - hi), so |v - hi - lo| <= 2^-107 |v|): per k",
        "// {cos hi, cos lo, sin hi, sin lo}. The entries at multiples of pi/2 are",
        "// exact: 0 and +-1 with zero low parts.",
        "struct CosSinPair {",
        "    double cos_hi, cos_lo, sin_hi, sin_lo;",
        "};",
        "alignas(64) inline constexpr CosSinPair cos_sin_table[512] = {",
    ]
    for k in range(512):
        s, cc = sin_cos_k(k)
        ch, cl = double_double(cc)
        sh, sl = double_double(s)
        lines.append(f"    {{{hexd(ch)}, {hexd(cl)}, {hexd(sh)}, {hexd(sl)}}},  // {k}")
    lines.append("};")
    lines += [
        "",
        f"// Fixed point for the accurate path: 1 integer word and {FIXED_WORDS} fraction",
        "// words, most significant first, rounded to nearest at 2^-384.",
        f"inline constexpr int fixed_max_words = {FIXED_WORDS};",
        "",
        "// sin(i*pi/256) for i = 0..128 (so cos(i*pi/256) = entry 128 - i).",
        f"inline constexpr std::uint64_t sin_fixed_table[129][{FIXED_WORDS + 1}] = {{",
    ]
    scale = 64 * FIXED_WORDS
    for i in range(129):
        s, _ = sin_cos_k(i)
        lo, hi = s
        a = (lo + (1 << (Q - scale - 1))) >> (Q - scale)
        b = (hi + (1 << (Q - scale - 1))) >> (Q - scale)
        assert a == b
        w = words_of(a, FIXED_WORDS + 1)
        lines.append("    {" + ", ".join(f"0x{x:016x}ull" for x in w) + "},")
    lines.append("};")
    lo = (PI_LO >> 8) + 0
    hi = (PI_HI >> 8) + 1
    a = (lo + (1 << (Q - scale - 1))) >> (Q - scale)
    b = (hi + (1 << (Q - scale - 1))) >> (Q - scale)
    assert a == b
    w = words_of(a, FIXED_WORDS + 1)
    lines += [
        "",
        "// pi/256 in the same fixed point.",
        f"inline constexpr std::uint64_t pi_256_fixed[{FIXED_WORDS + 1}] = {{" +
        ", ".join(f"0x{x:016x}ull" for x in w) + "};",
        "",
        "}  // namespace crmath::detail",
        "",
    ]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "two_over_pi_table.h"), "w") as f:
        f.write(gen_two_over_pi())
    with open(os.path.join(here, "trig_tables.h"), "w") as f:
        f.write(gen_trig_tables())


if __name__ == "__main__":
    main()
