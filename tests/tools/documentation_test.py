"""The samples that the README and the manual page show, checked against the
real files of the runs they describe; their exit-status tables against the
program's table of messages; the figures quoted for rrcplot against its
output.

Run by CTest: python3 documentation_test.py RRCDESIGN RRCPLOT PRINT_MESSAGES README MANPAGE RRCPLOT_MANPAGE DIALOGUE_PAGE RRC [PAGE...]

The README, its reference page (docs/dialogue.md) and the other reference
pages (docs/rrc.md, docs/python.md, ...) are read as one text: a sample is
checked wherever of them it stands.
"""

import os
import re
import runpy
import subprocess
import sys
import tempfile
import unittest

RRCDESIGN = RRCPLOT = PRINT_MESSAGES = README = MANPAGE = RRCPLOT_MANPAGE = DIALOGUE_PAGE = RRC = None
PAGES = []  # the further reference pages, read with the README
TYPICAL = (2400, 4, 8, 0.25)
NAMES = ("list.txt", "poly.txt", "resp.txt")
CHECKED = []  # what was checked, printed at the end


def run_design(directory, fs, m, l, alpha):
    """The records of the three files of one run, in `directory`."""
    answers = "\n".join(NAMES + (str(fs), str(m), str(l), str(alpha))) + "\n"
    run = subprocess.run([RRCDESIGN], input=answers.encode(), cwd=directory, capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    records = {}
    for name in NAMES:
        with open(os.path.join(directory, name), "rb") as stream:
            data = stream.read().decode("ascii")
        assert data.endswith("\r\n")
        records[name] = data[:-2].split("\r\n")
    return records


GAP = None  # an elided stretch of records ("..." in a sample)


def check_sample(test, shown, records, where, compare=lambda shown, record: shown == record):
    """`shown` is a list of records and GAPs. Records next to each other are
    next to each other in the file; a sample that starts (ends) without a
    gap shows the file's first (last) record."""
    runs, current = [], []
    for item in shown + [GAP]:
        if item is GAP:
            if current:
                runs.append(current)
            current = []
        else:
            current.append(item)
    test.assertTrue(runs, f"{where}: no records")
    position = 0
    for index, run in enumerate(runs):
        starts = [start for start in range(position, len(records) - len(run) + 1)
                  if all(compare(line, records[start + k]) for k, line in enumerate(run))]
        test.assertTrue(starts, f"{where}: not in the file, in this order: {run}")
        start = starts[0]
        if index == 0 and shown[0] is not GAP:
            test.assertEqual(start, 0, f"{where}: shown as the first record: {run[0]!r}")
        if index == len(runs) - 1 and shown[-1] is not GAP:
            test.assertEqual(start + len(run), len(records), f"{where}: shown as the last record: {run[-1]!r}")
        position = start + len(run)
    CHECKED.append(f"{where}: {sum(len(run) for run in runs)} records")


# ---- the README -----------------------------------------------------------

def documents():
    """The README and its reference pages as one text."""
    texts = []
    for path in [README, DIALOGUE_PAGE, *PAGES]:
        with open(path, encoding="utf-8") as stream:
            texts.append(stream.read())
    return "\n".join(texts)


def readme_blocks(text):
    """[(paragraph before, [code lines])] for each indented code block."""
    blocks, paragraph, code = [], "", []
    for chunk in re.split(r"\n\s*\n", text):
        lines = chunk.split("\n")
        if all(line.startswith("    ") for line in lines if line):
            code = [line[4:] for line in lines if line]
            blocks.append((paragraph, code))
        else:
            paragraph = " ".join(chunk.split())
    return blocks


def readme_record(line):
    if line.strip() == "...":
        return GAP
    match = re.fullmatch(r'"(.*)"', line)
    assert match, f"a README sample line that is neither a record in quotes nor ...: {line!r}"
    return match.group(1)


# ---- the manual page ------------------------------------------------------

def roff_text(line):
    line = line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\")
    return line


def man_samples(page):
    """{"list file": [records and GAPs], ...} from the FILES section."""
    samples, label, inside = {}, None, False
    lines = page.split("\n")
    for index, line in enumerate(lines):
        if line.startswith(".I ") and lines[index - 1] == ".TP":
            label = line[3:].strip()
        elif line == ".nf" and label and lines[index + 1] == ".ft CR":
            inside, samples[label] = True, []
        elif inside and line == ".ft":
            inside = False
        elif inside and line != ".ft CR":
            if line.strip() == ".\\|.\\|.":
                samples[label].append(GAP)
            elif line == ".sp":
                samples[label].append("")
            else:
                samples[label].append(roff_text(line))
    # A comment record too long for the page is shown on two lines.
    for shown in samples.values():
        for index, line in enumerate(shown):
            if line and line.startswith(" /*") and "*/" not in line:
                shown[index:index + 2] = [line + " " + shown[index + 1].lstrip()]
    return samples


def man_section(page, name):
    return page.split(f'.SH {name}\n')[1].split("\n.SH ")[0]


# ---- the table of messages ------------------------------------------------

def messages():
    output = subprocess.run([PRINT_MESSAGES], capture_output=True, text=True, check=True).stdout
    table = {}
    for line in output.splitlines():
        number, severity, text = line.split(" ", 2)
        table[int(number)] = (int(severity), text)
    return table


def message_name(text):
    """The message's own words: "file not found, unit %d, file %s" gives
    "file not found"; a table's "File not found (also ...)." the same."""
    return re.split(r" \(|: |, |\.$", text)[0].lower()


class Documentation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.readme = documents()
        with open(MANPAGE, encoding="utf-8") as stream:
            cls.man = stream.read()
        cls.flat_readme = " ".join(cls.readme.split())
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        cls.typical = run_design(cls.dir, *TYPICAL)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_readme_file_samples(self):
        files = {"**List file**": "list.txt", "**Subfilter file**": "poly.txt", "**Response file**": "resp.txt"}
        found = 0
        for paragraph, code in readme_blocks(self.readme):
            for label, name in files.items():
                if paragraph.startswith(label):
                    check_sample(self, [readme_record(line) for line in code], self.typical[name],
                                 f"README, {name} of the typical run")
                    found += 1
        self.assertEqual(found, len(files))

    def test_man_page_file_samples(self):
        samples = man_samples(self.man)
        self.assertEqual(sorted(samples), ["list file", "response file", "subfilter file"])
        for label, name in (("list file", "list.txt"), ("subfilter file", "poly.txt"), ("response file", "resp.txt")):
            # The page cannot show trailing blanks.
            check_sample(self, samples[label], self.typical[name], f"man page, {name} of the typical run",
                         compare=lambda shown, record: shown == record.rstrip())

    def test_prompts_and_the_refusal(self):
        answers = "\n".join(NAMES + ("2400", "4", "200", "0.5", "4", "8", "0.25")) + "\n"
        run = subprocess.run([RRCDESIGN], input=answers.encode(), cwd=self.dir, capture_output=True, check=True)
        section = self.readme.split("\n## The dialogue\n")[1].split("\n## ")[0]
        prompts = re.findall(r"^\| `( ENTER [^`]*)` \|", section, re.MULTILINE)
        self.assertEqual(len(prompts), 7)
        refusal = re.search(r"it writes `(  M\*L [^`]*)`", section).group(1)
        # Seven prompts, the refusal record behind the seventh, the last three again.
        expected = "".join(prompts) + refusal + "\r\n" + "".join(prompts[4:])
        self.assertEqual(run.stdout.decode(), expected)
        CHECKED.append("README: the seven prompts and the refusal of M*L above 512")
        block = self.man.split(".SH DESCRIPTION\n")[1]
        shown = re.findall(r"^(ENTER .*|  M\*L .*)$", block, re.MULTILINE)
        self.assertEqual([roff_text(line) for line in shown],
                         [prompt.strip() for prompt in prompts] + [refusal])
        CHECKED.append("man page: the seven prompts and the refusal")

    def test_record_counts(self):
        counts = [len(self.typical[name]) for name in NAMES]
        for where, text in (("README", self.flat_readme), ("man page", " ".join(self.man.split()))):
            quoted = re.findall(r"hold (\d+), (\d+) and (\d+) records", text)
            self.assertTrue(quoted, where)
            for triple in quoted:
                self.assertEqual([int(count) for count in triple], counts, where)
            CHECKED.append(f"{where}: the record counts {', '.join(quoted[0])}")

    def test_readme_quoted_values_of_other_runs(self):
        # The centre tap g(0) quoted for other FS and ALPHA.
        pattern = (r"the list file shows (\S+) for α = (\S+) and FS = (\S+) \((\S+) with FS = (\S+)\), "
                   r"and (\S+) for α = (\S+) and FS = (\S+) \((\S+) with FS = (\S+)\)")
        match = re.search(pattern, self.flat_readme)
        self.assertTrue(match, "the sentence on g(0) is gone or reworded")
        v = match.groups()
        cases = [(v[0], v[2], v[1]), (v[3], v[4], v[1]), (v[5], v[7], v[6]), (v[8], v[9], v[6])]
        for value, fs, alpha in cases:
            with tempfile.TemporaryDirectory() as directory:
                records = run_design(directory, fs, 4, 8, alpha)
            centre = records["list.txt"][len(records["list.txt"]) // 2]
            self.assertEqual(centre[24:].strip(), value, f"g(0) for FS = {fs}, ALPHA = {alpha}")
            CHECKED.append(f"README: g(0) = {value} for FS = {fs}, ALPHA = {alpha}")
        # The last frequency of the largest design's grid.
        match = re.search(r"; (\S+) for M = 16, L = 32\.", self.flat_readme)
        self.assertTrue(match)
        with tempfile.TemporaryDirectory() as directory:
            records = run_design(directory, 2400, 16, 32, 0.25)
        self.assertEqual(records["resp.txt"][-1].split()[0], match.group(1))
        CHECKED.append(f"README: the last frequency {match.group(1)} for M = 16, L = 32")

    def test_diagnostic_samples(self):
        shown = [line[4:] for line in self.readme.split("\n") if line.startswith("    quill: severe (")]
        self.assertTrue(shown)
        inputs = {"file not found": "/nonexist/list.txt\n", "end-of-file during read": ""}
        for line in shown:
            answers = next(value for key, value in inputs.items() if key in line)
            run = subprocess.run([RRCDESIGN], input=answers.encode(), cwd=self.dir, capture_output=True, check=False)
            self.assertEqual(run.stderr.decode().split("\r\n")[0], line)
            self.assertEqual(run.returncode, int(re.match(r"quill: severe \((\d+)\)", line).group(1)))
            CHECKED.append(f"README: the diagnostic {line!r}")

    def test_exit_status_tables_name_the_program_s_messages(self):
        table = messages()
        section = self.readme.split("\n## Exit status\n")[1].split("\n## ")[0]
        rows = re.findall(r"^\| (\d+(?:[-–]\d+)?) \| (.+) \|$", section, re.MULTILINE)
        readme_statuses, exceptions = {}, {}
        for status, text in rows:
            if "-" in status or "–" in status:
                first, last = map(int, re.split("[-–]", status))
                kinds = [kind.strip() for kind in text.split(",")]
                if len(kinds) == last - first + 1:  # the rows of the exception table
                    exceptions.update(zip(range(first, last + 1), kinds))
                continue
            number = int(status)
            if text.startswith(("access", "datatype", "illegal", "privileged", "in page", "integer", "stack",
                                "exception of")):
                exceptions[number] = text
            else:
                readme_statuses[number] = text
        man_statuses = {}
        man_exit = man_section(self.man, "EXIT STATUS")
        for number, text in re.findall(r"^\.B (\d+)\n(.+)$", man_exit, re.MULTILINE):
            man_statuses[int(number)] = roff_text(text)
        # The statuses of no message: the normal end and the control events.
        for status in (0, 1, 2):
            self.assertIn(status, readme_statuses)
            self.assertIn(status, man_statuses)
        self.assertEqual(sorted(readme_statuses), sorted(man_statuses), "README and man page list other statuses")
        for status, text in sorted(readme_statuses.items()):
            if status in (0, 1, 2):
                continue
            self.assertIn(status, table, f"status {status} is no message of the program")
            severity, message = table[status]
            self.assertEqual(severity, 4, status)
            self.assertEqual(message_name(text), message_name(message), f"README, status {status}")
            self.assertEqual(message_name(man_statuses[status]), message_name(message), f"man page, status {status}")
        CHECKED.append(f"README and man page: statuses {', '.join(map(str, sorted(readme_statuses)))}")

        self.assertEqual(sorted(exceptions), list(range(140, 154)))
        man_exceptions = dict((int(n), kind) for n, kind in
                              re.findall(r"(?:, |: )(1[45]\d) ([a-z ]+?)(?=,| \(|\.)", " ".join(man_exit.split())))
        for number, kind in exceptions.items():
            self.assertEqual(table[number][1], f"Program Exception - {kind}", f"README, status {number}")
            self.assertEqual(man_exceptions.get(number), kind, f"man page, status {number}")
        CHECKED.append("README and man page: the program exceptions 140 to 153")

        event = re.search(r"`quill: error \(200\): (program aborting due to control-C event)`", self.flat_readme)
        self.assertTrue(event)
        self.assertEqual(table[200][1] % "control-C", event.group(1))

    def test_rrcplot_figures(self):
        block = next(code for paragraph, code in readme_blocks(self.readme)
                     if paragraph.lower().endswith("for the scripted run:"))
        image = block[-1].split(": ", 1)[1]
        run = subprocess.run([RRCPLOT, "list.txt", "resp.txt", "-o", image], cwd=self.dir, capture_output=True,
                             text=True, env=dict(os.environ, MPLCONFIGDIR=self.dir), check=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.splitlines(), block)
        CHECKED.append(f"README: rrcplot's {len(block)} lines for the typical run")
        with open(RRCPLOT_MANPAGE, encoding="utf-8") as stream:
            example = man_section(stream.read(), "EXAMPLES").split(".ft CR\n")[1].split("\n.ft")[0]
        for line in example.split("\n"):
            self.assertIn(roff_text(line), run.stdout.splitlines(), "rrcplot's man page")
            CHECKED.append(f"rrcplot's man page: {roff_text(line)!r}")
        # The peak ISI and the vertical eye opening quoted for other L.
        isi = re.search(r"(-\d+), (-\d+), (-\d+) and (-\d+) dB peak for L = (\d+), (\d+), (\d+) and (\d+) at "
                        r"M = (\d+), ALPHA = (\S+)\.", self.flat_readme)
        eye = re.search(r"\((\S+), (\S+), (\S+) and (\S+) for L = (\d+), (\d+), (\d+) and (\d+) here\)",
                        self.flat_readme)
        self.assertTrue(isi and eye)
        m, alpha = isi.group(9), isi.group(10)
        quoted = {}
        for k in range(4):
            quoted.setdefault(isi.group(5 + k), {})["peak ISI"] = isi.group(1 + k)
            quoted.setdefault(eye.group(5 + k), {})["vertical eye opening"] = eye.group(1 + k)
        # rrcplot's own functions, loaded once, print the figures without drawing.
        script = runpy.run_path(RRCPLOT, run_name="rrcplot_module")
        for l, values in quoted.items():
            with tempfile.TemporaryDirectory() as directory:
                run_design(directory, 2400, m, l, alpha)
                lines = script["figure_lines"](script["Design"](os.path.join(directory, "list.txt"),
                                                                os.path.join(directory, "resp.txt")))
            for label, value in values.items():
                got = float(next(line for line in lines if line.startswith(label + ": ")).split()[len(label.split())])
                decimals = len(value.partition(".")[2])
                self.assertEqual(f"{got:.{decimals}f}", value, f"{label} for L = {l}")
                CHECKED.append(f"README: {label} {value} for L = {l}")

class RrcFiguresSamples(unittest.TestCase):
    """The README's samples of rrc figures, every digit, against the real
    output for the typical design (and its quantised figures at B = 16)."""

    def test_samples_are_the_output(self):
        text = documents()
        typical = ["--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"]
        for arguments, first in ((typical, "symbol rate FS"), (typical + ["--bits", "16"], "quantised taps q/2^F")):
            output = subprocess.run([RRC, "figures", *arguments], capture_output=True, check=True).stdout.decode()
            lines = output.splitlines()
            lines = lines[next(i for i, line in enumerate(lines) if line.startswith(first)):]
            sample = "".join("    " + line + "\n" for line in lines)
            self.assertIn(sample, text, f"rrc figures {' '.join(arguments)}")
            CHECKED.append(f"README: rrc figures {' '.join(arguments)}, {len(lines)} lines")


if __name__ == "__main__":
    RRCDESIGN, RRCPLOT, PRINT_MESSAGES, README, MANPAGE, RRCPLOT_MANPAGE, DIALOGUE_PAGE, RRC = map(
        os.path.abspath, sys.argv[1:9])
    PAGES = [os.path.abspath(page) for page in sys.argv[9:]]
    result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    print("Checked:")
    for item in CHECKED:
        print("  " + item)
    sys.exit(0 if result.wasSuccessful() else 1)
