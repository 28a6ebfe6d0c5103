"""rrc shape against Design.shape: the same bits, in .npy and in text, and
its refusals."""

import os
import subprocess

import numpy
import pytest

import rrcdesign

RRC = os.environ.get("RRC_BINARY")
pytestmark = pytest.mark.skipif(not RRC, reason="rrc is not built")

DESIGN = ["--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"]
BIT_TRUE = ["--bits", "12", "--input-bits", "16", "--input-frac", "15", "--output-bits", "16", "--output-frac", "13"]


def rrc_shape(tmp_path, *arguments):
    return subprocess.run([RRC, "shape", *DESIGN, *arguments], capture_output=True, cwd=tmp_path)


def test_float_shaping_in_npy_and_text_is_design_shape(tmp_path):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    rng = numpy.random.default_rng(2)
    real = rng.standard_normal(25)
    complex_symbols = rng.standard_normal(25) + 1j * rng.standard_normal(25)
    for name, symbols in (("real.npy", real), ("complex.npy", complex_symbols)):
        numpy.save(tmp_path / name, symbols)
        run = rrc_shape(tmp_path, "--symbols", name, "-o", "out.npy")
        assert run.returncode == 0 and run.stderr == b""
        shaped = numpy.load(tmp_path / "out.npy")
        assert shaped.dtype == symbols.dtype
        assert numpy.array_equal(shaped, d.shape(symbols))
    (tmp_path / "real.txt").write_text("".join(f"{value!r}\n" for value in real))
    run = rrc_shape(tmp_path, "--symbols", "real.txt")
    assert run.returncode == 0
    # Python's repr is the shortest decimal that reads back, as rrc writes it.
    assert run.stdout.decode() == "".join(f"{value!r}\n" for value in d.shape(real).tolist())


@pytest.mark.parametrize("rounding", ["nearest-even", "floor"])
def test_bit_true_shaping_is_design_shape(tmp_path, rounding):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    symbols = numpy.random.default_rng(4).integers(-(1 << 15), 1 << 15, 40, dtype=numpy.int64)
    expected = d.shape(symbols, bits=12, rounding=rounding, input_bits=16, input_frac=15, output_bits=16,
                       output_frac=13)
    numpy.save(tmp_path / "s.npy", symbols.astype(numpy.int32))
    run = rrc_shape(tmp_path, "--symbols", "s.npy", "-o", "out.npy", "--rounding", rounding, *BIT_TRUE)
    assert run.returncode == 0 and run.stderr == b""
    out = numpy.load(tmp_path / "out.npy")
    assert out.dtype == numpy.int64 and numpy.array_equal(out, expected)
    (tmp_path / "s.txt").write_bytes(b"".join(b"%d\r\n" % v for v in symbols))
    run = rrc_shape(tmp_path, "--symbols", "s.txt", "--rounding", rounding, *BIT_TRUE)
    assert run.returncode == 0
    assert run.stdout == b"".join(b"%d\n" % v for v in expected)


@pytest.mark.parametrize("options, keywords", [
    (["--window", "kaiser:8"], {"window": "kaiser:8"}),
    (["--shape", "full", "--normalise", "energy"], {"shape": "full", "normalise": "energy"}),
])
def test_shaping_takes_the_choices_as_rrc_export_does(tmp_path, options, keywords):
    d = rrcdesign.design(2400.0, 4, 8, 0.25, **keywords)
    symbols = numpy.random.default_rng(5).standard_normal(30)
    numpy.save(tmp_path / "s.npy", symbols)
    run = rrc_shape(tmp_path, "--symbols", "s.npy", "-o", "out.npy", *options)
    assert run.returncode == 0 and run.stderr == b""
    assert numpy.load(tmp_path / "out.npy").tobytes() == d.shape(symbols).tobytes()
    assert not numpy.array_equal(d.taps, rrcdesign.design(2400.0, 4, 8, 0.25).taps)


@pytest.mark.parametrize("content, arguments, status, message", [
    (b"1\n2\n", ["--input-bits", "16"], 2, b"rrc: --input-bits: needs --bits\n"),
    (b"1\n2\n", ["--bits", "12"], 2, b"rrc: --input-bits: needed with --bits\n"),
    (b"1\n\n2\n", [], 2, b"rrc: --symbols: s.txt: line 2: empty\n"),
    (b"1\nx\n", [], 2, b"rrc: --symbols: s.txt: line 2: not a decimal number\n"),
    (b"1\n2.5\n", BIT_TRUE, 2, b"rrc: --symbols: s.txt: line 2: not a decimal integer within 64 bits\n"),
    (b"1\n32768\n", BIT_TRUE, 2,
     b"rrc: --symbols: input 1 is 32768, outside the 16-bit range [-32768, 32767]\n"),
    (b"32767\n32767\n-32768\n32767\n", BIT_TRUE[:-1] + ["15"], 1,
     b"rrc: output 33 overflows: R(acc 2^(Fo - F - Fi)) lies outside the 16-bit range [-32768, 32767] "
     b"(--overflow saturate clamps it)\n"),
    (b"1\n", ["--bits", "12", "--input-bits", "65", "--input-frac", "0", "--output-bits", "16",
              "--output-frac", "0"], 2, b"rrc: --input-bits: must lie within [2, 64]\n"),
])
def test_refusals(tmp_path, content, arguments, status, message):
    (tmp_path / "s.txt").write_bytes(content)
    run = rrc_shape(tmp_path, "--symbols", "s.txt", "-o", "out.txt", *arguments)
    assert (run.returncode, run.stderr) == (status, message)
    assert not (tmp_path / "out.txt").exists()


def test_saturation_is_counted_after_the_output(tmp_path):
    d = rrcdesign.design(2400.0, 4, 8, 0.25)
    symbols = numpy.array([32767, 32767, -32768, 32767], dtype=numpy.int64)
    (tmp_path / "s.txt").write_bytes(b"".join(b"%d\n" % v for v in symbols))
    run = rrc_shape(tmp_path, "--symbols", "s.txt", "--overflow", "saturate", *BIT_TRUE[:-1], "15")
    expected = d.shape(symbols, bits=12, input_bits=16, input_frac=15, output_bits=16, output_frac=15,
                       overflow="saturate")
    assert run.returncode == 0
    assert run.stdout == b"".join(b"%d\n" % v for v in expected)
    clamped = int(numpy.sum(numpy.abs(expected) >= 32767))
    assert run.stderr == b"rrc: 0 taps and %d outputs clamped\n" % clamped


def npy_bytes(header, data=b""):
    text = header.encode()
    return b"\x93NUMPY\x01\x00" + len(text).to_bytes(2, "little") + text + data


@pytest.mark.parametrize("content, message", [
    (b"\x93NUMPY\x01", b"the .npy file is cut short"),
    (b"\x93NUMPY\x01\x00\xff\x00{'descr'", b"the .npy header is cut short"),
    (npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (3,), }\n", b"\0" * 16),
     b"the .npy data are not 3 samples of 8 bytes"),
    (npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (99999999999999999999,), }\n"),
     b"the .npy shape is not a count"),
    (npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 2), }\n", b"\0" * 32),
     b"the .npy array must be one-dimensional"),
    (npy_bytes("{'descr': '<f4', 'fortran_order': False, 'shape': (1,), }\n", b"\0" * 4),
     b"shaping takes <f8 or <c16 samples, not <f4 (integers need --bits)"),
    (npy_bytes("{'descr': '<f8', 'fortran_order': True, 'shape': (1,), }\n", b"\0" * 8),
     b"the .npy array is in Fortran order"),
    (npy_bytes("{'descr': '<f8', 'fortran_order': False, 'shape': (1,), }\n", b"\0\0\0\0\0\0\xf8\x7f"),
     b"sample 0 is not finite"),
])
def test_malformed_npy_is_refused(tmp_path, content, message):
    (tmp_path / "s.npy").write_bytes(content)
    run = rrc_shape(tmp_path, "--symbols", "s.npy", "-o", "out.npy")
    assert (run.returncode, run.stderr) == (2, b"rrc: --symbols: s.npy: " + message + b"\n")
    assert not (tmp_path / "out.npy").exists()


def test_endless_or_oversized_input_is_refused(tmp_path):
    numpy.save(tmp_path / "big.npy", numpy.zeros(600000))
    run = subprocess.run([RRC, "shape", "--fs", "2400", "-m", "512", "-l", "1", "--alpha", "0.25",
                          "--symbols", "big.npy", "-o", "out.npy"], capture_output=True, cwd=tmp_path)
    assert (run.returncode, run.stderr) == (
        2, b"rrc: --symbols: 600000 symbols would make 307201024 samples, more than 268435456\n")
    if os.path.exists("/dev/zero"):
        # A device without end: 1 GiB read, then a line.
        run = rrc_shape(tmp_path, "--symbols", "/dev/zero", "-o", "out.npy")
        assert (run.returncode, run.stderr) == (2, b"rrc: --symbols: cannot read /dev/zero: it holds more than 1 GiB\n")
    assert not (tmp_path / "out.npy").exists()
