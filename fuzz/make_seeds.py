#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the edge cases of the unit tests (tests/unit/list_read_test.cpp,
console_input_test.cpp, text_to_number_test.cpp, edit_fields_test.cpp,
list_fields_test.cpp, digit_generator_test.cpp) in each target's input
layout (see the comment at the top of each target). The files are committed;
run this again only to change them: python3 fuzz/make_seeds.py
"""
import hashlib
import math
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_corpus(target, seeds):
    directory = os.path.join(HERE, "corpus", target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for seed in dict.fromkeys(seeds):  # once each, in order
        name = hashlib.sha1(seed).hexdigest()[:16]
        with open(os.path.join(directory, name), "wb") as f:
            f.write(seed)


# ---- list_read: a control byte (bit i: READ i is an integer), the input ----

INT, REAL = b"i", b"r"
list_inputs = [
    (INT, "4 200 0.5\n"), (INT, "  -12  \n"), (INT, "+12\n"), (INT, "007\n"),
    (INT, "\n   \t\n\n\t 5\n"), (INT, "5\r\r\n"), (INT, "5\r\n"), (INT, "5"),
    (INT, "\t8,9\n"), (REAL, "12,5\n"), (REAL, "12/5\n"), (REAL, "12;5\n"),
    (INT, "1\r2\n"), (INT, ",\n"), (INT, " , 7\n"), (REAL, "/\n"), (INT, "3*\n"),
    (INT, "3* 7\n"), (INT, "3*,7\n"), (INT, "3*/\n"), (INT, "2*7\n"), (REAL, "2*1.5\n"),
    (INT, "0*7\n"), (INT, "*5\n"), (INT, "+*5\n"), (INT, "2*3*4\n"), (INT, "1.5*3\n"),
    (INT, "99999999999*3\n"), (REAL, "(1.5, 2.0)\n"), (INT, "(3,4)\n"), (INT, "( 3\n"),
    (INT, "(\n\n 6)\n"), (INT, "(,4)\n"), (INT, ")\n"), (INT, "((1)\n"), (INT, "1(\n"),
    (INT, "2147483647\n"), (INT, "-2147483648\n"), (INT, "2147483648\n"),
    (INT, "-2147483649\n"), (INT, "99999999999999999999999\n"), (INT, "12-3\n"),
    (INT, "1.5\n"), (INT, "-1.5\n"), (INT, "-0.99\n"), (INT, "1E3\n"), (INT, "2.5e\n"),
    (INT, "1e10\n"), (INT, "-1e10\n"), (INT, "2147483647.9\n"), (INT, "-2147483648.9\n"),
    (INT, "2147483648.0\n"), (INT, "1E999\n"), (REAL, "1.0D2\n"), (REAL, "1.0Q2\n"),
    (REAL, "1.0e+2\n"), (REAL, "1.0+2\n"), (REAL, "100\n"), (REAL, "2E\n"), (REAL, "12-3\n"),
    (REAL, "-.5\n"), (REAL, "5.\n"), (REAL, "0.1\n"), (REAL, "1E-45\n"), (REAL, "1E-50\n"),
    (REAL, "-1E-50\n"), (REAL, "3.4028235E38\n"), (REAL, "1E39\n"), (REAL, "3.40282357E38\n"),
    (REAL, "INF\n"), (REAL, "-Infinity\n"), (REAL, "nan\n"), (REAL, "-NaN\n"), (REAL, "+NaN\n"),
    (REAL, "NaN(q_1) 5\n"), (REAL, "inf,2\n"), (REAL, "INFIN\n"), (REAL, "NANA\n"),
    (REAL, "NaN(a\n"), (INT, "INF\n"), (INT, "nan\n"), (REAL, "1E2.5\n"), (REAL, "abc\n"),
    (REAL, "yes\n"), (INT, "5x\n"), (REAL, "1.2.3\n"), (INT, "--5\n"), (REAL, "E5\n"),
    (REAL, "-E5\n"), (REAL, "1E2E3\n"), (REAL, ".\n"), (INT, "+\n"), (INT, "5-\n"),
    (REAL, "1N\n"), (REAL, "1;\n"), (INT, "T\n"), (REAL, "F\n"), (INT, ".TRUE.\n"),
    (REAL, "true\n"), (INT, "fifty\n"), (INT, "'5'\n"), (REAL, "\"5\"\n"), (INT, "'it''s'\n"),
    (INT, "'5"), (INT, "'5\n'\n"), (INT, "'a''\n"), (INT, "'" + "x" * 2050 + "'\n"),
    (REAL, ""), (REAL, "\n \n\t\n"), (INT, "\x1a\n"), (INT, "\x1a\r\n"), (INT, "\n\x1a\n7\n"),
    # several READs: integer, integer, integer, real, integer, integer, integer
    (b"\x77", "4 200 0.5\n\n  9 8\n'ab\ncd' 1\n2.5,\n3*\n-7\n"),
    (b"\x7d", "12 13\n\n  3.5 7\r\nname of a file\n(\n1,2)\n4"),
    (b"\x00", "2400\n0.25\n,\n/\n1.0D2 x\n"),
]
write_corpus("list_read_fuzz", [control + text.encode("latin-1") for control, text in list_inputs])

# ---- record_read: way/mode byte, starting buffer size, console pieces, input ----

eighty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=!?_0123456789"
record_inputs = [
    "abc\r\n", "abc\n", "abc\r\r\n", "a\rb\n", "\n", "\r\n", "  two leading\n", "a,b c\td/e;f\n",
    eighty + "\n", "\x1ax\n", "x\x1a\n", "\x1a\x1a\r\n", " \x1a\n", "last line", "", "\x1a\n",
    "\x1a\r\n", "\x1a", "one\r\n\ntwo\nthree", "first\r\nsecond\nthi", "a\n\x1a\nb\n",
    "a\r\r\n\r\r\r\na\rb\r\na\r", "  list.txt\nsecond line\n\x1a\n",
    "x" * 300 + "\r\nnext\n",
]
record_seeds = []
for i, text in enumerate(record_inputs):
    data = text.encode("latin-1")
    for way in range(3):
        # bare records (with and without every CR dropped) or text fields
        mode = (0, 4, 8)[(i + way) % 3]
        start_size = (0, 1, 3, 16)[(i + way) % 4]
        record_seeds.append(bytes([way | mode, start_size, i]) + data)
write_corpus("record_read_fuzz", record_seeds)

# ---- writers: real64 a, real64 b, real32 f, int32 i, int32 j, w, d, items ----


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


doubles = [
    1.0, -0.5, 1.0e-10, 12345.678, 0.0, -0.0, 0.1, -2.0, 1.0e15, math.nan, -math.inf, math.inf,
    0.09999999999999999, 99999999999999.98, 999999999999999.6, 123456789012345.6,
    0.09999999999999995, 0.0999999999999999, -1.0e-5, 1.7976931348623157e308,
    -4.9406564584124654e-324, 1.2345678, 1.0e100, -1.0e-300, 1.0e99, 9.9999e98, 0.1234565,
    1234565.0, 1234575.0, 0.9999996, 0.99999949, -2.2250738585072009e-308, 2400.0,
    14.769230842590332, 4800.0,
]
floats = [1.0, -0.5, 1.0e-10, 12345.678, 0.0, 1.0e7, 0.1, 1.4e-45, -math.inf, math.nan, 16777217.0,
          3.4028235e38, 9999999.5, 0.099999994]
indices = [(2, 13), (2, 1000), (0, -5), (-100, 7), (-2147483648, 2147483647), (511, 999)]
writer_seeds = []
for k, a in enumerate(doubles):
    b = doubles[(k * 7 + 3) % len(doubles)]
    f = floats[k % len(floats)]
    i, j = indices[k % len(indices)]
    w, d = (15, 6) if k % 3 == 0 else ((0x80 | (k * 11 % 100)), k % 80)
    items = bytes([0, 0, 0, 0]) if k % 4 == 0 else bytes([k * 37 % 256, 1, 2, 160, 0, 3])
    writer_seeds.append(struct.pack("<ddfii", a, b, f32(f), i, j) + bytes([w, d]) + items)
write_corpus("writers_fuzz", writer_seeds)

# ---- text_to_real: mode byte, then the token's bytes ----

raw_texts = [
    "100", " \t\r\n\v\f1.0D2", "1.0q2", "1.0e+2", "1.0+2", "10000-2", "2E", "2E-", "+.5", "5.",
    "-0", "", "-.", "0.1", "1E0000000000000", "1E-45", "-1E-50", "1E-400", "-1E-400",
    "1E-9999999", "1E1000000", "0E1000000", "0E999999", "1E39", "-1E309",
    "340282356779733661637539395458142568448", "340282356779733661637539395458142568447",
    "INF", "-iNfInItY", "+Inf", "nan", "-NAN", "+NaN", "NaN()", "NaN(x_9Z)", "NaN(x-9)", "NaN(x",
    "NaN(x)y", "INFIN", "INFINITYY", "NANA", "IN", "1.5 ", "1.2.3", "12-", "1E2.5", "1E5E5",
    "0x10", "1F", "1.000000059604644775390625", "1.000000059604644775390625" + "0" * 900 + "1",
    # text_to_int32
    "0", "-", "   42", "+7", "-0007", "1 2 3", "- 5", "2147483647", "-2147483648", "2147483648",
    "-2147483649", "18446744073709551615", "18446744073709551616", "12-3", "1A", "1.0", "1\t",
]
real_seeds = [b"\x03" + text.encode("latin-1") for text in raw_texts]
# generated tokens: layout, mantissa length, mantissa bytes, [point], exponent form, count, digits
real_seeds += [
    bytes([0, 0x20 | 0x04, 3, 1, 2, 3, 128, 0, 2, 1, 5]),        # 1.23E15-like
    bytes([1, 0x08, 30] + list(range(30)) + [0x09, 3, 0, 3, 9]),  # -digits D-039
    bytes([0, 0x21, 9, 250, 250, 250, 250, 250, 250, 250, 250, 1, 7, 3, 1, 9]),  # long zero runs
    bytes([1, 0x20, 0, 0, 6, 7] + [9] * 7),                       # "." and a 7-digit exponent
]
# midpoints: float (odd choice) and double bit patterns
real_seeds += [
    bytes([2, 0x01]) + struct.pack("<I", 0x3F800000),
    bytes([2, 0x03]) + struct.pack("<I", 0x00000001),
    bytes([2, 0x05, 0, 0, 0, 0, 20]),
    bytes([2, 0x19]) + struct.pack("<I", 0x7F7FFFFE),
    bytes([2, 0x00]) + struct.pack("<Q", 0x3FF0000000000000),
    bytes([2, 0x2a]) + struct.pack("<Q", 0x0000000000000001),
    bytes([2, 0x34]) + struct.pack("<Q", 0x7FEFFFFFFFFFFFFF) + bytes([40]),
]
write_corpus("text_to_real_fuzz", real_seeds)


# ---- symbol_file: a mode byte (bit 0: integers), then the file ----

def npy(descr, count, data):
    header = "{'descr': '%s', 'fortran_order': False, 'shape': (%d,), }" % (descr, count)
    header += " " * ((64 - (10 + len(header) + 1) % 64) % 64) + "\n"
    return b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header.encode() + data


symbol_seeds = [
    b"\x001.5\n-0.25\n1e-300\n",
    b"\x00-0.0\r\n4.9e-324\n1.7976931348623157e308",
    b"\x01-32768\r\n32767\n0\n",
    b"\x01-9223372036854775808\n9223372036854775807\n",
    b"\x00" + npy("<f8", 3, struct.pack("<3d", 1.0, -2.5, 5e-324)),
    b"\x00" + npy("<c16", 2, struct.pack("<4d", 1.0, 2.0, -0.0, -0.5)),
    b"\x01" + npy("<i2", 3, struct.pack("<3h", 1, -2, 3)),
    b"\x01" + npy("|i1", 2, struct.pack("<2b", -128, 127)),
    b"\x01" + npy("<i8", 1, struct.pack("<q", -(1 << 63))),
]
write_corpus("symbol_file_fuzz", symbol_seeds)
