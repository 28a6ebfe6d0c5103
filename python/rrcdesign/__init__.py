"""The square-root raised-cosine transmit filter of rrcdesign, in Python.

    import rrcdesign
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    d.taps            # numpy float64, g(-N..N): the list file's numbers, bit for bit

Every number comes from the program's own design library, so it is the same
bits on every machine and equal to what rrcdesign and rrc write.
"""

from ._core import Design, __version__, design, sweep, sweep_rows


def _plot(self, ax=None):
    """Draws the impulse response and the magnitude response in dB with
    matplotlib (imported only here), the drawing of rrcplot. With ax (a pair
    of matplotlib axes), draws into them; otherwise into a new figure.
    Returns the figure."""
    from . import rrc_drawing

    return rrc_drawing.plot_design(self, ax)


Design.plot = _plot

__all__ = ["Design", "design", "sweep", "sweep_rows", "__version__"]
