"""rrcplot on the real program's output: recovered parameters, the figures
that the designs must give, the images, and the errors.

Run by CTest: python3 rrcplot_test.py RRCDESIGN RRCPLOT VERSION [RRC]
(the exports' tests need RRC, the native rrc)
"""

import json
import math
import os
import re
import runpy
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

RRCDESIGN = RRCPLOT = VERSION = RRC = None


def design(directory, fs, m, l, alpha, stem="d"):
    """Runs rrcdesign in `directory`; gives the list and response paths."""
    names = [f"{stem}_list.txt", f"{stem}_poly.txt", f"{stem}_resp.txt"]
    answers = "\n".join(names + [str(fs), str(m), str(l), str(alpha)]) + "\n"
    run = subprocess.run([RRCDESIGN], input=answers.encode(), cwd=directory, capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    return os.path.join(directory, names[0]), os.path.join(directory, names[2])


def rrcplot(*arguments):
    run = subprocess.run([RRCPLOT, *arguments], capture_output=True, text=True, check=False)
    return run.returncode, run.stdout, run.stderr


def figures(stdout):
    """{label: first word of the value} from the lines "label: value ..."."""
    result = {}
    for line in stdout.splitlines():
        label, _, value = line.partition(": ")
        result[label] = value.split()[0]
    return result


class Figures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        os.environ["MPLCONFIGDIR"] = cls.dir
        cls.results = {}
        for stem, parameters in {"typical": (2400, 4, 8, 0.25), "wide": (9600, 8, 16, 0.5),
                                 "sinc": (1234.567, 3, 5, 0), "L2": (2400, 4, 2, 0.25),
                                 "L4": (2400, 4, 4, 0.25), "L16": (2400, 4, 16, 0.25)}.items():
            list_path, response_path = design(cls.dir, *parameters, stem=stem)
            status, out, err = rrcplot(list_path, response_path, "-o", os.path.join(cls.dir, stem + ".png"))
            assert status == 0, err
            cls.results[stem] = figures(out)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_recovers_the_parameters_from_the_files(self):
        expected = {"typical": ("4", "8", "2400", "0.25"), "wide": ("8", "16", "9600", "0.5"),
                    "sinc": ("3", "5", "1234.567", "0")}
        for stem, (m, l, fs, alpha) in expected.items():
            got = self.results[stem]
            self.assertEqual((got["M"], got["L"], got["FS"], got["ALPHA"]), (m, l, fs, alpha), stem)

    def test_the_minus_3_db_point_of_a_root_raised_cosine_lies_near_fs_over_2(self):
        # |H(FS/2)|^2 = 1/2 for the ideal pulse; truncation and window move it
        # by a few per cent at most for L of 8 and more.
        for stem, fs in (("typical", 2400), ("wide", 9600), ("L16", 2400)):
            f3 = float(self.results[stem]["-3 dB frequency"])
            self.assertLess(abs(f3 - fs / 2) / (fs / 2), 0.02, stem)

    def test_more_taps_lower_the_isi_and_the_ripple_and_open_the_eye(self):
        series = [self.results[stem] for stem in ("L2", "L4", "typical", "L16")]
        for label in ("peak ISI", "total ISI", "pass-band ripple"):
            values = [float(result[label]) for result in series]
            self.assertEqual(values, sorted(values, reverse=True), label)
            self.assertEqual(len(set(values)), len(values), label)
        for label in ("stop-band attenuation", "sidelobe attenuation", "vertical eye opening"):
            values = [float(result[label]) for result in series]
            self.assertEqual(values, sorted(values), label)
            self.assertEqual(len(set(values)), len(values), label)
        # The -3 dB point moves towards FS/2.
        distances = [abs(float(result["-3 dB frequency"]) - 1200.0) for result in series]
        self.assertEqual(distances, sorted(distances, reverse=True))

    def test_the_typical_design_is_a_sound_filter(self):
        typical = self.results["typical"]
        self.assertLess(float(typical["pass-band ripple"]), 0.5)
        self.assertGreater(float(typical["sidelobe attenuation"]), 60.0)
        self.assertLess(float(typical["peak ISI"]), float(typical["total ISI"]))
        self.assertLess(float(typical["total ISI"]), -25.0)
        # A nearly ideal pulse: its noise bandwidth is close to FS/2, its eye
        # wide open at the sampling instant.
        self.assertLess(abs(float(typical["noise bandwidth"]) - 1200.0), 0.02 * 1200.0)
        self.assertGreater(float(typical["vertical eye opening"]), 0.9)
        self.assertTrue(0.3 < float(typical["horizontal eye opening"]) < 1.0)

    def test_given_fs_and_alpha_replace_the_recovered_ones(self):
        list_path = os.path.join(self.dir, "typical_list.txt")
        response_path = os.path.join(self.dir, "typical_resp.txt")
        status, out, err = rrcplot(list_path, response_path, "--fs", "1", "--alpha", "0.5",
                                   "-o", os.path.join(self.dir, "given.png"))
        self.assertEqual(status, 0, err)
        got = figures(out)
        self.assertEqual((got["FS"], got["ALPHA"]), ("1", "0.5"))
        # The figures scale with FS; the band edges follow ALPHA.
        self.assertAlmostEqual(float(got["-3 dB frequency"]) * 2400,
                               float(self.results["typical"]["-3 dB frequency"]), delta=0.01)
        self.assertIn("dB (0 to 0.25)", out)
        self.assertIn("the highest level above 0.75,", out)


class BoundedSearch(unittest.TestCase):
    """The extremes' search passes over the points whose bound shows they
    cannot hold the extreme: it finds what refining every point finds, in
    flat pass bands (every point within the margin) and rippled ones."""

    def test_the_same_extremes_as_refining_every_point(self):
        drawing = runpy.run_path(os.path.join(os.path.dirname(RRCPLOT), "rrc_drawing.py"))
        with tempfile.TemporaryDirectory() as directory:
            for fs, m, l, alpha in ((2400, 16, 32, 0.25), (2400, 4, 8, 0.25), (9600, 8, 16, 0.5), (2400, 3, 2, 1)):
                with open(design(directory, fs, m, l, alpha)[0], encoding="ascii") as stream:
                    taps = [float(line.split()[1]) for line in stream]
                response = drawing["Response"](taps, m, float(fs))
                every = drawing["Response"](taps, m, float(fs))
                every._bounds = lambda points, sign: [math.inf] * len(points)
                null = response.first_null_above((1 + alpha) * fs / 2)
                bands = [(0.0, (1 - alpha) * fs / 2), ((1 + alpha) * fs / 2, m * fs / 2)]
                for low, high in bands + ([(null, m * fs / 2)] if null is not None else []):
                    for sign in (1, -1):
                        with self.subTest(design=(fs, m, l, alpha), band=(low, high), sign=sign):
                            self.assertEqual(response.extreme(low, high, sign), every.extreme(low, high, sign))


class AlphaOutsideZeroToOne(unittest.TestCase):
    """rrcdesign takes any ALPHA; rrcplot gives what can be found, and warns
    when the taps are not a proper square-root raised-cosine pulse."""

    def test_figures_and_warnings(self):
        cases = [
            # ALPHA, warning, a line that must be there
            (1.5, "ALPHA = 1.5 is above 1", "pass-band ripple: none (no pass band: (1 - ALPHA)*FS/2 = -600 "
                                            "is below 0)"),
            (-0.3, "ALPHA = -0.3 is below 0", "the highest level above 840,"),
            (0, None, "dB (0 to 1200)"),
        ]
        with tempfile.TemporaryDirectory() as directory:
            os.environ["MPLCONFIGDIR"] = directory
            for alpha, warning, line in cases:
                with self.subTest(alpha=alpha):
                    list_path, response_path = design(directory, 2400, 4, 8, alpha, stem=f"a{alpha}")
                    status, out, err = rrcplot(list_path, response_path, "-o", os.path.join(directory, "a.svg"))
                    self.assertEqual(status, 0, err)
                    if warning:
                        self.assertRegex(err, "^rrcplot: warning: " + re.escape(warning) +
                                         ": the pulse is not a proper square-root raised cosine; .*\n$")
                    else:
                        self.assertEqual(err, "")
                    self.assertIn(line, out)
                    got = figures(out)
                    self.assertEqual(float(got["ALPHA"]), alpha)
                    for label in ("-3 dB frequency", "peak ISI", "vertical eye opening", "horizontal eye opening"):
                        float(got[label])  # found, a number
                    self.assertEqual(ElementTree.parse(os.path.join(directory, "a.svg")).getroot().tag,
                                     "{http://www.w3.org/2000/svg}svg")


class Images(unittest.TestCase):
    def test_png_and_svg(self):
        with tempfile.TemporaryDirectory() as directory:
            os.environ["MPLCONFIGDIR"] = directory
            list_path, response_path = design(directory, 2400, 4, 8, 0.25)
            png = os.path.join(directory, "plot.png")
            svg = os.path.join(directory, "plot.SVG")
            for path in (png, svg):
                status, out, err = rrcplot(list_path, response_path, "-o", path)
                self.assertEqual(status, 0, err)
                self.assertTrue(out.endswith(f"image: {path}\n"))
            with open(png, "rb") as stream:
                self.assertEqual(stream.read(8), b"\x89PNG\r\n\x1a\n")
            self.assertEqual(ElementTree.parse(svg).getroot().tag, "{http://www.w3.org/2000/svg}svg")
            # Without -o the image is the list file's name with .png.
            status, out, err = rrcplot(list_path, response_path)
            self.assertEqual(status, 0, err)
            self.assertTrue(os.path.exists(os.path.join(directory, "d_list.png")))


class Errors(unittest.TestCase):
    """Each bad input ends with status 1 (2 for the command line) and a message
    that names the file and, where there is one, the line."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        os.environ["MPLCONFIGDIR"] = cls.dir
        cls.list_path, cls.response_path = design(cls.dir, 2400, 4, 8, 0.25)
        cls.other_list, cls.other_response = design(cls.dir, 2400, 4, 4, 0.25, stem="other")
        cls.nan_list, cls.nan_response = design(cls.dir, 0, 4, 8, 0.25, stem="nan")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def edited(self, path, line_number, text):
        with open(path, "rb") as stream:
            lines = stream.read().split(b"\r\n")
        lines[line_number - 1] = text.encode()
        copy = os.path.join(self.dir, f"edited{line_number}_" + os.path.basename(path))
        with open(copy, "wb") as stream:
            stream.write(b"\r\n".join(lines))
        return copy

    def test_errors_name_the_file_and_the_line(self):
        out_png = os.path.join(self.dir, "x.png")
        cases = [
            ("missing list file", [os.path.join(self.dir, "none.txt"), self.response_path],
             r"none\.txt: cannot read the list file: No such file or directory"),
            ("a word in the list file", [self.edited(self.list_path, 5, "  -7.0   abc"), self.response_path],
             r"edited5_d_list\.txt, line 5: expected two numbers, found \"  -7\.0   abc\""),
            ("three numbers in the response file", [self.list_path, self.edited(self.response_path, 300, "1 2 3")],
             r"edited300_d_resp\.txt, line 300: expected two numbers"),
            ("a response of another design", [self.list_path, self.other_response],
             r"other_resp\.txt: 166 points, but 65 taps give 326"),
            ("an empty response file (FS = 0)", [self.nan_list, self.nan_response],
             r"nan_resp\.txt: empty \(response file\)"),
            ("NaN taps", [self.nan_list, self.response_path], r"nan_list\.txt, line 1: a NaN"),
            ("t not k/M", [self.edited(self.list_path, 7, "  -6.4  0.001"), self.response_path],
             r"edited7_d_list\.txt, line 7: t = -6\.4 is not k/M"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                status, out, err = rrcplot(*files, "-o", out_png)
                self.assertEqual(status, 1)
                self.assertEqual(out, "")
                self.assertRegex(err, "^rrcplot: " + re.escape(self.dir + os.sep) + message)
                self.assertEqual(err.count("\n"), 1, err)

    def test_without_numpy_and_matplotlib_one_line_names_the_packages(self):
        # -S leaves out the site directories, where Debian's numpy and matplotlib live.
        run = subprocess.run([sys.executable, "-S", RRCPLOT, self.list_path, self.response_path,
                              "-o", os.path.join(self.dir, "n.png")], capture_output=True, text=True, check=False)
        self.assertEqual((run.returncode, run.stdout), (1, ""))
        self.assertRegex(run.stderr, r"^rrcplot: needs numpy and matplotlib; install the Debian packages "
                                     r"python3-numpy and python3-matplotlib \(No module named '\w+'\)\n$")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "n.png")))

    def test_refusals_are_one_line_with_status_1_for_a_file_and_2_for_an_option(self):
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)
        smallest_fs = runpy.run_path(os.path.join(os.path.dirname(RRCPLOT), "rrc_drawing.py"))["SMALLEST_FS"]
        files = [self.list_path, self.response_path]
        cases = []
        if RRC is not None:
            largest_list, largest_response = LargestDesign.files()
            longer_list, longer_response = (self.one_byte_more(path) for path in (largest_list, largest_response))
            cases = [
                ("a list file longer than the largest design's", [longer_list, largest_response], 1,
                 r".*: 819251 bytes, more than the 819250 of the largest design's list file \(M\*L = 8192\)"),
                ("a response file longer than the largest design's", [largest_list, longer_response], 1,
                 r".*: 3358967 bytes, more than the 3358966 of the largest design's response file"),
            ]
        cases += [
            # name, arguments, status, the line after "rrcplot: "
            ("a directory", [self.dir, self.response_path], 1,
             re.escape(self.dir) + r": a directory, not a regular file \(the list file\)"),
            ("a FIFO without a writer", [fifo, self.response_path], 1, r".*fifo: a FIFO, not a regular file"),
            ("/dev/zero", [self.list_path, "/dev/zero"], 1,
             r"/dev/zero: a character device, not a regular file \(the response file\)"),
            ("an FS whose M*FS overflows", [*files, "--fs", "1e308"], 2,
             r"--fs 1e\+308: M\*FS = 4 \* 1e\+308 is beyond the largest double"),
            ("an FS below the smallest", [*files, "--fs", repr(smallest_fs * (1 - 1e-15))], 2,
             r"--fs [0-9.e-]+: below 2\.2\d*e-299, where the refinement width"),
            ("an ALPHA whose band overflows", [*files, "--alpha", "-1e306"], 2,
             r"--alpha -1e\+306: 1\.5\*\(1 \+ \|ALPHA\|\)\*FS with FS = 2400\.0 is beyond the largest double"),
            ("FS 0", [*files, "--fs", "0"], 2, r"--fs must be above 0"),
            ("FS not a number", [*files, "--fs", "abc"], 2, r"argument --fs: invalid float value: 'abc'"),
            ("an unknown option", [*files, "--bogus"], 2, r"unrecognized arguments: --bogus"),
            ("one file", [self.list_path], 2, r".*_list\.txt: one file is an export, named \.csv, \.json or \.npy; "
             r"the dialogue's files are two, LIST_FILE and RESPONSE_FILE"),
            ("no file", [], 2, r"the following arguments are required: FILE"),
            ("a JPEG", [*files, "-o", "x.jpg"], 2, r"-o x\.jpg: the image must end in \.png, \.svg or \.pdf"),
        ]
        out_png = os.path.join(self.dir, "r.png")
        for name, arguments, expected_status, line in cases:
            with self.subTest(name):
                if "-o" not in arguments:
                    arguments = [*arguments, "-o", out_png]
                run = subprocess.run([RRCPLOT, *arguments], capture_output=True, text=True, timeout=60, check=False)
                self.assertEqual((run.returncode, run.stdout), (expected_status, ""), run.stderr)
                self.assertRegex(run.stderr, "^rrcplot: " + line)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertFalse(os.path.exists(out_png))
        # The smallest FS is drawn, and its searches end.
        status, out, err = rrcplot(*files, "--fs", repr(smallest_fs), "-o", out_png)
        self.assertEqual(status, 0, err)
        self.assertIn(f"FS: {smallest_fs:.7g} (given)", out)

    def one_byte_more(self, path):
        with open(path, "rb") as stream:
            data = stream.read()
        longer = os.path.join(self.dir, "longer_" + os.path.basename(path))
        with open(longer, "wb") as stream:
            stream.write(data + b" ")
        return longer

    def test_taps_of_another_pulse_leave_alpha_unknown(self):
        # Every tap doubled: no ALPHA gives the centre tap and the others.
        with open(self.list_path, "rb") as stream:
            records = stream.read().split(b"\r\n")[:-1]
        doubled = os.path.join(self.dir, "doubled.txt")
        with open(doubled, "wb") as stream:
            for record in records:
                t, g = record.split()
                stream.write(t + b" " + repr(2 * float(g)).encode() + b"\r\n")
        status, out, err = rrcplot(doubled, self.response_path, "-o", os.path.join(self.dir, "u.png"))
        self.assertEqual(status, 0, err)
        got = figures(out)
        self.assertEqual(got["ALPHA"], "unknown")
        for label in ("pass-band ripple", "stop-band attenuation", "sidelobe attenuation"):
            self.assertIn(f"{label}: none (needs ALPHA: give --alpha)", out)
        self.assertEqual(got["peak ISI"], self.results_of_typical()["peak ISI"])

    def results_of_typical(self):
        status, out, err = rrcplot(self.list_path, self.response_path, "-o", os.path.join(self.dir, "t.png"))
        self.assertEqual(status, 0, err)
        return figures(out)

    def test_a_single_tap_needs_fs(self):
        list_path, response_path = design(self.dir, 2400, 4, 0, 0.25, stem="single")
        status, _, err = rrcplot(list_path, response_path, "-o", os.path.join(self.dir, "s.png"))
        self.assertEqual(status, 1)
        self.assertIn("single_list.txt: one tap; M cannot be told from FS: give --fs", err)
        status, out, err = rrcplot(list_path, response_path, "--fs", "2400", "-o", os.path.join(self.dir, "s.png"))
        self.assertEqual(status, 0, err)
        self.assertIn("peak ISI: none", out)


class LargestDesign(unittest.TestCase):
    """The caps on the files follow the design library's limit: its longest
    design's files (rrc design's; the dialogue's stop at M*L = 512) are read
    whole, one byte more is refused (Errors)."""

    scratch = None

    @staticmethod
    def longest():
        source = os.path.dirname(os.path.dirname(RRCPLOT))
        with open(os.path.join(source, "design", "design.h"), encoding="utf-8") as stream:
            return int(re.search(r"longest_design = (\d+);", stream.read()).group(1))

    @classmethod
    def files(cls):
        """The list and response files of a longest design, M = 32: the
        fewest samples per symbol whose L = N/32 fits the subfilter file's
        three digits of 2L."""
        if cls.scratch is None:
            cls.scratch = tempfile.TemporaryDirectory()
            cls.paths = rrc_design(cls.scratch.name, 2400, 32, cls.longest() // 32, 0.25)
        return cls.paths

    @classmethod
    def tearDownClass(cls):
        if cls.scratch is not None:
            cls.scratch.cleanup()

    @unittest.skipIf(len(sys.argv) < 5, "no native rrc")
    def test_the_caps_are_the_largest_design_files(self):
        limit = self.longest()
        script = runpy.run_path(RRCPLOT, run_name="rrcplot_module")
        self.assertEqual(script["LARGEST_N"], limit)
        list_path, response_path = self.files()
        os.environ["MPLCONFIGDIR"] = self.scratch.name
        sizes = {"list file": os.path.getsize(list_path), "response file": os.path.getsize(response_path)}
        self.assertEqual({what: script["LARGEST_FILE"][what] for what in sizes}, sizes)
        # The other corner, one sample per symbol: the longest matched pair,
        # which reaches far more than the eye's 400 symbols; only an export
        # holds it (2L does not fit the subfilter file).
        longest = export(self.scratch.name, "longest.csv", 2400, 1, limit, 0.25, "csv")
        for files, l in (((list_path, response_path), limit // 32), ((longest,), limit)):
            with self.subTest(L=l):
                svg = os.path.join(self.scratch.name, "l.svg")
                status, out, err = rrcplot(*files, "-o", svg)
                self.assertEqual(status, 0, err)
                self.assertIn(f"L: {l} ({2 * limit + 1} taps)", out)
                self.assertEqual(ElementTree.parse(svg).getroot().tag, "{http://www.w3.org/2000/svg}svg")


class Reading(unittest.TestCase):
    def test_fields_as_the_program_writes_them(self):
        # The script's own functions, loaded without running its command line.
        parse_real = runpy.run_path(RRCPLOT, run_name="rrcplot_module")["parse_real"]
        for text, value in (("1.00000002980232", 1.00000002980232), ("0.000000000000000E+000", 0.0),
                            ("-4.069172036950156E-004", -4.069172036950156e-4), ("-0.106E-05", -0.106e-5),
                            ("1.0D+02", 100.0), ("-Infinity", float("-inf"))):
            self.assertEqual(parse_real(text), value, text)
        self.assertNotEqual(parse_real("NaN"), parse_real("NaN"))
        for text in ("abc", "1e", "inf", "1_0", "--1", "0x10", ""):
            self.assertIsNone(parse_real(text), text)


def export(directory, name, fs, m, l, alpha, fmt, *options):
    """Runs rrc export into directory/name; gives the path."""
    path = os.path.join(directory, name)
    run = subprocess.run([RRC, "export", "--fs", str(fs), "-m", str(m), "-l", str(l), "--alpha", str(alpha),
                          "--format", fmt, "-o", path, *options], capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    return path


def figure_values(stdout):
    """The figure lines, without the lines that say where M, L, FS and ALPHA
    came from and without the image's name."""
    return [line for line in stdout.splitlines() if line.split(":")[0] not in ("M", "L", "FS", "ALPHA", "image")]


@unittest.skipIf(len(sys.argv) < 5, "no native rrc")
class Exports(unittest.TestCase):
    """rrcplot on rrc export's files: the same figures as from the dialogue's
    files of the same design, the quantised taps drawn beside the float ones."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        os.environ["MPLCONFIGDIR"] = cls.dir

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_every_readable_export_gives_the_figures_of_the_dialogue_files(self):
        for values in ((2400, 4, 8, 0.25), (1234.567, 3, 5, 0), (9600, 1, 1, 0.35)):
            fs, m, _, alpha = values
            status, out, err = rrcplot(*design(self.dir, *values), "-o", os.path.join(self.dir, "d.png"))
            self.assertEqual(status, 0, err)
            expected = figure_values(out)
            cases = [("a.csv", "csv", ()), ("a.json", "json", ()), ("p.csv", "csv", ("--layout", "polyphase")),
                     ("p.json", "json", ("--layout", "polyphase", "--bits", "12")), ("q.csv", "csv", ("--bits", "16")),
                     ("a.npy", "npy", ())]
            for name, fmt, options in cases:
                with self.subTest(values=values, export=name, options=options):
                    path = export(self.dir, name, *values, fmt, *options)
                    extra = ("-m", str(m), "--fs", str(fs)) if fmt == "npy" else ()
                    status, out, err = rrcplot(path, *extra, "-o", os.path.join(self.dir, "e.svg"))
                    self.assertEqual((status, err), (0, ""))
                    got = figure_values(out)
                    quantised = [line for line in got if line.startswith("quantised: ")]
                    self.assertEqual([line for line in got if line not in quantised], expected)
                    self.assertEqual(len(quantised), 1 if "--bits" in options else 0)
                    found = figures(out)
                    self.assertEqual((found["M"], found["FS"]), (str(m), f"{fs:.7g}"))
                    self.assertEqual(found["ALPHA"], f"{alpha:g}")

    def test_quantised_taps_are_drawn_beside_the_float_ones(self):
        path = export(self.dir, "q8.json", 2400, 4, 8, 0.25, "json", "--bits", "8", "--rounding", "floor")
        svg = os.path.join(self.dir, "q8.svg")
        # The SVG's text as text, not as paths, to be read back.
        with open(os.path.join(self.dir, "matplotlibrc"), "w", encoding="utf-8") as stream:
            stream.write("svg.fonttype: none\n")
        try:
            status, out, err = rrcplot(path, "-o", svg)
        finally:
            os.remove(os.path.join(self.dir, "matplotlibrc"))
        self.assertEqual(status, 0, err)
        with open(path, encoding="utf-8") as stream:
            written = json.load(stream)
        frac = written["quantisation"]["frac"]
        error = max(abs(q - g * 2.0 ** frac) for q, g in zip(written["q"], written["g"]))
        line = [line for line in out.splitlines() if line.startswith("quantised: ")][0]
        self.assertTrue(line.startswith(f"quantised: B = 8, F = {frac}, rounding = floor; largest |q - g 2^F| = "), line)
        self.assertAlmostEqual(float(line.rsplit("= ", 1)[1].split()[0]), error, places=5)
        self.assertLess(error, 1.0)  # floor: below one LSB
        text = "".join(ElementTree.parse(svg).getroot().itertext())
        # The legend names them in the taps' panel and both magnitude panels.
        self.assertEqual(text.count(f"q 2^-F (8 bits, F = {frac})"), 3)

    def test_pdf_output_is_a_pdf_and_the_same_at_every_run(self):
        path = export(self.dir, "t.csv", 2400, 4, 8, 0.25, "csv")
        images = []
        for run in range(2):
            pdf = os.path.join(self.dir, f"t{run}.pdf")
            status, out, err = rrcplot(path, "-o", pdf)
            self.assertEqual(status, 0, err)
            self.assertTrue(out.endswith(f"image: {pdf}\n"))
            with open(pdf, "rb") as stream:
                images.append(stream.read())
        self.assertTrue(images[0].startswith(b"%PDF-"))
        self.assertEqual(images[0], images[1])

    def test_refusals(self):
        csv_path = export(self.dir, "r.csv", 2400, 4, 8, 0.25, "csv")
        npy_path = export(self.dir, "r.npy", 2400, 4, 8, 0.25, "npy")
        list_path, response_path = design(self.dir, 2400, 4, 8, 0.25, stem="r")
        with open(csv_path, encoding="utf-8") as stream:
            lines = stream.read().splitlines(keepends=True)

        def written(name, text):
            path = os.path.join(self.dir, name)
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(text)
            return path

        # The header line, the stamp's comment lines, then the taps from index `data`.
        data = next(i for i, line in enumerate(lines) if i > 0 and not line.startswith("#"))
        cases = [
            ((npy_path,), 2, "an npy export holds the taps alone: give -m and --fs"),
            ((npy_path, "-m", "4"), 2, "give -m and --fs"),
            ((list_path, response_path, "-m", "4"), 2, "-m is for an npy export only"),
            ((list_path,), 2, "one file is an export, named .csv, .json or .npy"),
            ((csv_path, list_path, response_path), 2, "3 files"),
            ((npy_path, "-m", "0", "--fs", "2400"), 2, "-m must lie within [1, 8192]"),
            ((csv_path, "-o", "x.jpg"), 2, "the image must end in .png, .svg or .pdf"),
            ((npy_path, "-m", "5", "--fs", "2400"), 1, "65 taps at M = 5 are not 2*M*L+1"),
            ((written("short.csv", "".join(lines[:data] + lines[data + 1:-1])),), 1,
             "63 taps, but the stamp's M = 4 and L = 8 give 65"),
            ((written("bad.csv", "".join(lines[:data + 2] + ["1,0.5,abc\n"] + lines[data + 3:])),), 1,
             f"line {data + 3}: g = \"abc\" is not a number"),
            ((written("few.csv", "".join(lines[:data + 1] + ["1,0.5\n"] + lines[data + 2:])),), 1,
             f"line {data + 2}: 2 fields, the header has 3"),
            ((written("nostamp.csv", "".join(lines[:1] + lines[data:])),), 1, "the stamp has no line"),
            ((written("bad.json", "{"),), 1, "not JSON"),
            ((written("list.json", "[1, 2]"),), 1, "not an export of rrc export"),
            ((written("big.json", " " * 2117633),), 1, "2117633 bytes, more than the 2117632"),
            ((written("bad.npy", "not numpy"),), 1, "not a NumPy file"),
        ]
        for arguments, expected_status, message in cases:
            with self.subTest(arguments=arguments):
                status, out, err = rrcplot(*arguments)
                self.assertEqual((status, out), (expected_status, ""), err)
                self.assertIn(message, err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("rrcplot: "), err)

    def test_the_largest_exports_fit_the_cap(self):
        cap = runpy.run_path(RRCPLOT, run_name="rrcplot_module")["LARGEST_FILE"]["export"]
        largest = 0
        limit = LargestDesign.longest()
        for m, l in ((limit, 1), (32, limit // 32), (1, limit)):
            for fmt, options in (("json", ("--layout", "polyphase", "--bits", "32", "--frac", "0", "--overflow",
                                            "saturate")),
                                 ("csv", ("--layout", "polyphase", "--bits", "32")), ("json", ("--bits", "32"))):
                path = export(self.dir, f"big_{m}.{fmt}", "1e-30", m, l, "1.17549435e-38", fmt, *options)
                size = os.path.getsize(path)
                largest = max(largest, size)
                self.assertLessEqual(size, cap, (m, l, fmt, options))
        self.assertGreater(largest, cap // 2)


def rrc_design(directory, fs, m, l, alpha, *choices):
    """Runs rrc design with the choices in `directory`; gives the list and
    response paths."""
    paths = [os.path.join(directory, name) for name in ("c_list.txt", "c_poly.txt", "c_resp.txt")]
    run = subprocess.run([RRC, "design", "--fs", str(fs), "-m", str(m), "-l", str(l), "--alpha", str(alpha), *choices,
                          "--list", paths[0], "--subfilters", paths[1], "--response", paths[2]],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    return paths[0], paths[2]


@unittest.skipIf(len(sys.argv) < 5, "no native rrc")
class Choices(unittest.TestCase):
    """--window, --shape and --normalise: read as rrc reads them, taken from
    an export's stamp, and refused when they contradict it."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        os.environ["MPLCONFIGDIR"] = cls.dir
        cls.out = os.path.join(cls.dir, "c.svg")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_a_refused_choice_is_rrcs_line_with_status_2(self):
        files = design(self.dir, 2400, 4, 8, 0.25)
        for option, value in (("--window", "triangle"), ("--window", "kaiser"), ("--window", "kaiser:-1"),
                              ("--window", "kaiser:50.5"), ("--window", "kaiser:1e999"), ("--window", "kaiser:+8"),
                              ("--window", "kaiser:nan"), ("--shape", "half"), ("--normalise", "unit")):
            with self.subTest(option=option, value=value):
                rrc = subprocess.run([RRC, "figures", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", option,
                                      value], capture_output=True, text=True, check=False)
                self.assertEqual(rrc.returncode, 2)
                reason = rrc.stderr.removeprefix("rrc: ").rstrip("\n")
                status, out, err = rrcplot(*files, option, value, "-o", self.out)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err, f"rrcplot: {reason}; rrcplot --help describes the options\n")
        # Of several refused, the first in rrc's order: window, shape, normalise.
        status, _, err = rrcplot(*files, "--normalise", "unit", "--shape", "half", "-o", self.out)
        self.assertEqual(status, 2)
        self.assertTrue(err.startswith("rrcplot: --shape: 'half' is not a shape"), err)

    def test_an_export_gives_its_choices_and_refuses_a_contradicting_option(self):
        choices = ("--window", "kaiser:8", "--shape", "full", "--normalise", "energy")
        status, out, err = rrcplot(*rrc_design(self.dir, 2400, 4, 8, 0.25, *choices), *choices, "-o", self.out)
        self.assertEqual(status, 0, err)
        from_files = figure_values(out)
        self.assertIn("choices: window = kaiser:8.0, shape = full, normalise = energy (given); the ISI and the eye "
                      "of the pulse itself", from_files)
        self.assertIn("peak ISI: none (every pulse sample off the centre is zero (pulse itself))", from_files)
        named = export(self.dir, "k.json", 2400, 4, 8, 0.25, "json", *choices)
        plain = export(self.dir, "d.csv", 2400, 4, 8, 0.25, "csv")
        # The SVG's text as text, to read the eye's title back.
        with open(os.path.join(self.dir, "matplotlibrc"), "w", encoding="utf-8") as stream:
            stream.write("svg.fonttype: none\n")
        try:
            for arguments in ((named,), (named, "--window", "kaiser:8.0", "--shape", "full")):
                with self.subTest(arguments=arguments):
                    status, out, err = rrcplot(*arguments, "-o", self.out)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(figure_values(out), [line.replace("(given)", "(from the export's stamp)")
                                                          for line in from_files])
                    text = "".join(ElementTree.parse(self.out).getroot().itertext())
                    self.assertIn("Eye diagram of the pulse itself", text)
                    self.assertIn("; window = kaiser:8.0, shape = full, normalise = energy", text)
        finally:
            os.remove(os.path.join(self.dir, "matplotlibrc"))
        cases = [((named, "--shape", "root"), "--shape root: the export's stamp names shape = full; "
                                              "the option contradicts the file"),
                 ((named, "--window", "kaiser:4"), "--window kaiser:4: the export's stamp names window = kaiser:8.0;"),
                 ((plain, "--normalise", "peak"), "--normalise peak: the export's stamp names no choices, so it has "
                                                  "the default normalise = none;")]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                status, out, err = rrcplot(*arguments, "-o", self.out)
                self.assertEqual((status, out), (2, ""))
                self.assertTrue(err.startswith("rrcplot: " + message), err)
                self.assertEqual(err.count("\n"), 1, err)
        # A stamp that names a choice of no such name is a malformed file.
        with open(named, encoding="utf-8") as stream:
            text = stream.read().replace("window = kaiser:8.0", "window = triangle")
        edited = os.path.join(self.dir, "edited.json")
        with open(edited, "w", encoding="utf-8") as stream:
            stream.write(text)
        status, out, err = rrcplot(edited, "-o", self.out)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"rrcplot: {edited}: the stamp's choices: 'triangle' is not a window (hamming, "
                              "rectangular, hann, blackman, kaiser:BETA)\n")
        # The defaults named on an export of the defaults: the same figures.
        status, out, err = rrcplot(plain, "-o", self.out)
        status_named, out_named, err = rrcplot(plain, "--window", "hamming", "-o", self.out)
        self.assertEqual((status, status_named), (0, 0), err)
        self.assertEqual([line for line in figure_values(out_named) if not line.startswith("choices: ")],
                         figure_values(out))

    def test_alpha_is_recovered_only_when_the_taps_tell_it(self):
        cases = [
            # the design's choices, rrcplot's, M, L, ALPHA, the ALPHA line
            (("--window", "hann"), ("--window", "blackman"), 4, 8, 0.3,
             "ALPHA: unknown (not recovered: the taps are not those of the choices (window = blackman, shape = root, "
             "normalise = none) for any ALPHA; give --alpha)"),
            (("--shape", "full"), ("--shape", "full"), 1, 8, 0.3,
             "ALPHA: unknown (not recovered: every ALPHA in [0, 1] gives these taps; give --alpha)"),
            # Three taps, scaled: two ALPHA give the same ratios.
            (("--normalise", "peak"), ("--normalise", "peak"), 1, 1, 0.3,
             "ALPHA: unknown (not recovered: ALPHA = 0.3 and 0.981097 give these taps alike; give --alpha)"),
            (("--window", "kaiser:4", "--normalise", "peak"), ("--window", "kaiser:4", "--normalise", "peak"), 3, 8,
             0.3, "ALPHA: 0.3 (fitted over [0, 1] to the chosen pulse, checked against every tap)"),
            # The sinc: the full shape's taps vary as ALPHA^2 near 0, so the
            # fit needs the Hamming window exactly, its single-precision 2 pi.
            (("--shape", "full"), ("--shape", "full"), 3, 5, 0,
             "ALPHA: 0 (fitted over [0, 1] to the chosen pulse, checked against every tap)"),
            (("--window", "rectangular"), ("--window", "rectangular"), 2, 8, 0.3,
             "ALPHA: 0.3 (from the centre tap g(0) and the chosen window, checked against every tap)"),
        ]
        for made, given, m, l, alpha, line in cases:
            with self.subTest(made=made, given=given, m=m, l=l):
                status, out, err = rrcplot(*rrc_design(self.dir, 2400, m, l, alpha, *made), *given, "-o", self.out)
                self.assertEqual(status, 0, err)
                self.assertIn(line, out.splitlines())


class Version(unittest.TestCase):
    def test_version(self):
        status, out, err = rrcplot("--version")
        self.assertEqual((status, out, err), (0, f"rrcplot {VERSION}\n", ""))


if __name__ == "__main__":
    RRCDESIGN, RRCPLOT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    VERSION = sys.argv[3]
    RRC = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    unittest.main(argv=sys.argv[:1], verbosity=2)
