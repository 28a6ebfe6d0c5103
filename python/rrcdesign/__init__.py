"""The square-root raised-cosine transmit filter of rrcdesign, in Python.

    import rrcdesign
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    d.taps            # numpy float64, g(-N..N): the list file's numbers, bit for bit

Every number comes from the program's own design library, so it is the same
bits on every machine and equal to what rrcdesign and rrc write.
"""

from ._core import Design, __version__, design, sweep, sweep_rows
from .link import Evm, Eye, evm, eye


def _design_from_values(values):
    """A pickled Design made again: designed anew from its values, bit for
    bit the same."""
    return design(**values)


def _plot(self, ax=None, seed=1):
    """Draws rrcplot's panels with matplotlib (imported only here): the
    impulse response, the magnitude response in dB, the eye diagram of the
    matched pair (400 random symbols from seed, as rrcplot --seed) and the
    zoom on the band. With ax None, all four into a new figure; otherwise
    into ax, one matplotlib Axes or a sequence or array of one to four,
    which take the panels in that order. Returns the figure."""
    from . import rrc_drawing

    return rrc_drawing.plot_design(self, ax, seed)


def _repr_html_(self):
    """The design as Jupyter shows it: a table of its values, then one of
    its figures."""
    import html

    def table(title, rows):
        cells = "".join(f"<tr><th style='text-align:left'>{html.escape(str(name))}</th>"
                        f"<td style='text-align:right'>{html.escape(text)}</td></tr>" for name, text in rows)
        return f"<table><caption style='text-align:left'><b>{html.escape(title)}</b></caption>{cells}</table>"

    def text(value):
        # Figures without a value are None; the rest repr as Python reads them back.
        return "none" if value is None else repr(value)

    return ("<div class='rrcdesign'>" + table("rrcdesign.Design", [(k, text(v)) for k, v in self.values.items()]) +
            table("figures", [(k, text(v)) for k, v in self.figures().items()]) + "</div>")


Design.plot = _plot
Design._repr_html_ = _repr_html_

__all__ = ["Design", "design", "sweep", "sweep_rows", "eye", "evm", "Eye", "Evm", "__version__"]
