"""A QPSK link through the square-root raised-cosine pair: design the
filter, shape random symbols, add white Gaussian noise, filter with the
matched filter, measure the EVM and draw the eye.

    PYTHONPATH=build/python python3 examples/qpsk_link.py [EYE.png]

With a file name, the eye is drawn there (matplotlib); without one only
the figures are printed.
"""

import sys

import numpy

import rrcdesign

SYMBOLS = 2000
ES_N0_DB = 20.0  # symbol energy over noise density
SEED = 1


def main(arguments):
    d = rrcdesign.design(2400.0, 8, 16, 0.25)  # FS, M, L, ALPHA
    rng = numpy.random.default_rng(SEED)
    # Gray-coded QPSK of unit energy.
    bits = rng.integers(0, 2, (SYMBOLS, 2))
    symbols = ((1 - 2 * bits[:, 0]) + 1j * (1 - 2 * bits[:, 1])) / numpy.sqrt(2.0)

    shaped = d.shape(symbols)  # len * M + 2N samples, the same bits on every machine

    # Noise of density N0 at the sampling rate: each matched output then
    # carries N0 / E of it (E = sum g^2, the pair's centre) against the
    # symbol's energy Es = 1.
    energy = float(numpy.sum(d.taps ** 2))
    n0 = 10.0 ** (-ES_N0_DB / 10.0)
    sigma = numpy.sqrt(n0 * energy / 2.0)
    noise = sigma * (rng.standard_normal(len(shaped)) + 1j * rng.standard_normal(len(shaped)))
    received = shaped + noise

    recovered = d.matched(received)  # one value per symbol, at the pair's centre
    clean = d.matched(shaped)
    evm = rrcdesign.evm(recovered, symbols)
    floor = rrcdesign.evm(clean, symbols)
    expected = 100.0 * numpy.sqrt(n0)  # sqrt(N0 / Es): the noise on each matched output
    print(f"design: {d}")
    print(f"EVM without noise (the pair's ISI): {floor.percent:.4f} % ({floor.db:.2f} dB)")
    print(f"EVM at Es/N0 = {ES_N0_DB:g} dB: {evm.percent:.3f} % ({evm.db:.2f} dB); "
          f"the noise alone gives about {expected:.3f} %")
    decided = numpy.sign(recovered.real) + 1j * numpy.sign(recovered.imag)
    errors = int(numpy.sum(decided != numpy.sqrt(2.0) * symbols))
    print(f"symbol errors: {errors} of {SYMBOLS}")

    eye = rrcdesign.eye(d.matched(received, per_symbol=False), d.m, symbols=2)
    clean_eye = rrcdesign.eye(d.matched(shaped, per_symbol=False), d.m, symbols=2)
    print(f"eye opening: vertical {eye.vertical:.3f}, horizontal {eye.horizontal:.3f} symbol periods "
          f"(noiseless {clean_eye.vertical:.3f}, {clean_eye.horizontal:.3f})")

    if not (0.5 < evm.percent / expected < 2.0 and floor.percent < 1.0 and errors == 0):
        print("the link does not behave as its figures say", file=sys.stderr)
        return 1
    if len(arguments) > 1:
        import matplotlib
        matplotlib.use("Agg")
        from matplotlib import pyplot
        figure, axes = pyplot.subplots(figsize=(7.0, 4.5))
        for trace in eye.traces[:400]:
            axes.plot(eye.time, trace, color="tab:blue", alpha=0.15, linewidth=0.8)
        axes.axvline(0.0, color="grey", linestyle=":")
        axes.set_xlabel("t (symbol periods, 0 at the sampling instant)")
        axes.set_ylabel("matched-filter output")
        axes.set_title(f"QPSK eye at Es/N0 = {ES_N0_DB:g} dB, EVM {evm.percent:.2f} %")
        axes.grid(True, alpha=0.3)
        figure.savefig(arguments[1], dpi=100)
        print(f"eye drawn in {arguments[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
