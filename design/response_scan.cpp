// The scan by FFT. With d_j = g(j) (1 - j/N), j = -N..N, placed at j mod P,
//     sum over j of d_j e^(i j x) = H(x) + i H'(x) / N
// (the odd part j g(j) contributes i sum j g(j) sin(j x) times -1/N, and
// H' = -2 sum j g(j) sin(j x)): both real functions from one transform.
// d is real, so the transform is taken as one of half the size on
// z_n = d_(2n) + i d_(2n+1): with Z its transform, Y_k = E_k + w^k O_k,
// E_k = (Z_k + conj Z_(P/2-k))/2, O_k = (Z_k - conj Z_(P/2-k))/(2i),
// w = e^(2 pi i/P). The transform is radix 2, decimation in time, in a
// fixed order, with the twiddles e^(2 pi i m/P) from our correctly rounded
// cosine (the sines are the cosines of the complementary angles), so its
// bits depend on the taps alone.
//
// Its error: by the standard analysis of the radix-2 FFT (Higham, Accuracy
// and Stability of Numerical Algorithms, Thm. 24.2) the computed values y~
// of y = F d satisfy ||y~ - y||_2 <= log2(P) eta / (1 - log2(P) eta) ||y||_2
// with eta = mu + gamma_4 (sqrt 2 + mu), mu the twiddles' error (below 4u
// here: the argument 2 pi m / P, at most pi/2, errs by less than 2u of
// itself, the cosine by u/2), so eta < 10u.
// ||y||_2 = sqrt(P) ||d||_2, and every single value errs by at most the
// 2-norm of the whole error. The half-size transform of z (||z||_2 =
// ||d||_2) errs by log2(P/2) eta sqrt(P/2) ||d||_2 at most, E_k and O_k by
// that plus a rounding, Y_k by twice that plus 4u |Y| <= 4u sqrt(P) ||d||_2:
// each H and each H'/N errs by less than
//     2.02 log2(P) 10 u sqrt(P) ||d||_2,
// which error_H and error_D (N times it) state.
#include "design/response_scan.h"

#include <cstddef>

#include "crmath/crmath.h"

namespace design {

namespace {

constexpr double unit_roundoff = 0x1p-53;

void fill_twiddles(std::int64_t P, ScanStorage& s) {
    const std::int64_t quarter = P / 4;
    for (std::int64_t m = 0; m <= quarter; ++m)
        s.arguments[m] = (6.283185307179586 * static_cast<double>(m)) / static_cast<double>(P);
    crmath::cos_many(s.arguments.data(), s.arguments.data(), static_cast<std::size_t>(quarter + 1));
    // cos(2 pi m/P) = c[m] for m <= P/4, -c[P/2 - m] beyond; the sine is
    // c[P/4 - m] for m <= P/4 and c[m - P/4] beyond.
    for (std::int64_t m = 0; m < P / 2; ++m) {
        if (m <= quarter) {
            s.twiddle_cos[m] = s.arguments[m];
            s.twiddle_sin[m] = s.arguments[quarter - m];
        } else {
            s.twiddle_cos[m] = -s.arguments[P / 2 - m];
            s.twiddle_sin[m] = s.arguments[m - quarter];
        }
    }
}

// The transform of size Q = P/2 in place on re, im; its twiddles
// e^(2 pi i m/Q) are those of P at 2m.
void transform(std::int64_t Q, ScanStorage& s) {
    double* re = s.re.data();
    double* im = s.im.data();
    // bit reversal
    for (std::int64_t i = 1, j = 0; i < Q; ++i) {
        std::int64_t bit = Q >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            const double tr = re[i], ti = im[i];
            re[i] = re[j];
            im[i] = im[j];
            re[j] = tr;
            im[j] = ti;
        }
    }
    for (std::int64_t length = 2; length <= Q; length <<= 1) {
        const std::int64_t half = length / 2;
        const std::int64_t stride = Q / length;
        for (std::int64_t start = 0; start < Q; start += length) {
            for (std::int64_t k = 0; k < half; ++k) {
                const double wr = s.twiddle_cos[2 * k * stride];
                const double wi = s.twiddle_sin[2 * k * stride];
                const std::int64_t a = start + k;
                const std::int64_t b = a + half;
                const double vr = re[b] * wr - im[b] * wi;
                const double vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] = re[a] + vr;
                im[a] = im[a] + vi;
            }
        }
    }
}

}  // namespace

std::int64_t scan_size(std::int64_t N) {
    std::int64_t P = 16;
    while (P < 16 * N) P *= 2;
    return P;
}

bool ScanStorage::size_for(std::int64_t N) {
    const auto P = static_cast<std::size_t>(scan_size(N));
    return re.resize(P / 2) && im.resize(P / 2) && H.resize(P / 2 + 2) && D.resize(P / 2 + 2) &&
           twiddle_cos.resize(P / 2) && twiddle_sin.resize(P / 2) && arguments.resize(P / 4 + 1);
}

Scan scan_response(const ResponseEvaluation& response, ScanStorage& storage) {
    const std::int64_t N = response.N();
    const std::int64_t P = scan_size(N);
    const std::int64_t Q = P / 2;
    for (std::int64_t k = 0; k < Q; ++k) {
        storage.re[k] = 0.0;
        storage.im[k] = 0.0;
    }
    const double Nd = static_cast<double>(N);
    double norm2 = 0.0;
    for (std::int64_t j = -N; j <= N; ++j) {
        const double d = response.g(j < 0 ? -j : j) * (1.0 - static_cast<double>(j) / Nd);
        const std::int64_t n = (j + P) % P;
        (n % 2 == 0 ? storage.re : storage.im)[n / 2] = d;
        norm2 += d * d;
    }
    fill_twiddles(P, storage);
    transform(Q, storage);
    for (std::int64_t k = 0; k <= Q; ++k) {
        const std::int64_t a = k % Q, b = (Q - k) % Q;
        const double er = (storage.re[a] + storage.re[b]) / 2.0;  // E_k
        const double ei = (storage.im[a] - storage.im[b]) / 2.0;
        const double or_ = (storage.im[a] + storage.im[b]) / 2.0;  // O_k
        const double oi = (storage.re[b] - storage.re[a]) / 2.0;
        const double wr = k < Q ? storage.twiddle_cos[k] : -1.0;
        const double wi = k < Q ? storage.twiddle_sin[k] : 0.0;
        storage.H[k] = er + (or_ * wr - oi * wi);
        storage.D[k] = (ei + (or_ * wi + oi * wr)) * Nd;
    }
    // Y_(Q+1) = conj Y_(Q-1): H is even about pi, H' odd.
    storage.H[Q + 1] = storage.H[Q - 1];
    storage.D[Q + 1] = -storage.D[Q - 1];
    // ||d||_2 from above: the square root of norm2 (1 + (2N + 4) u), by
    // halving an upper bound until its square falls below (no library
    // square root needed; 60 steps from 1 + norm2 suffice for any double).
    const double n2 = norm2 * (1.0 + static_cast<double>(2 * N + 4) * unit_roundoff);
    double root = 1.0 + n2;
    for (int i = 0; i < 200; ++i) {
        const double next = (root + n2 / root) / 2.0;  // Newton from above stays above
        if (!(next < root)) break;
        root = next;
    }
    root *= 1.0 + 4.0 * unit_roundoff;
    double log2P = 0.0;
    double sqrtP = 1.0;
    for (std::int64_t p = 1; p < P; p *= 4) sqrtP *= 2.0;  // sqrt(P), or sqrt(2P) for odd powers
    for (std::int64_t p = 1; p < P; p *= 2) log2P += 1.0;
    Scan scan;
    scan.P = P;
    scan.step = 6.283185307179586 / static_cast<double>(P);
    scan.H = storage.H.data();
    scan.D = storage.D.data();
    const double bound = 2.02 * log2P * 10.0 * unit_roundoff * sqrtP * root;
    // The nodes are the doubles step k, within 2^-51 of 2 pi k/P (k <= P):
    // H moves by at most A1 2^-51 there, H' by A2 2^-51.
    scan.error_H = bound + response.A1() * 0x1p-51;
    scan.error_D = bound * Nd * 1.01 + response.A2() * 0x1p-51;
    scan.last = P / 2 + 1;
    return scan;
}

}  // namespace design
