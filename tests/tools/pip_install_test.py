"""pip install . and pip wheel . in venvs made here, offline: the in-tree
backend builds the module for the venv's interpreter under pip's build
isolation, the venv imports it from its own site-packages, and the wheel
installs in another venv of the same Python and uninstalls cleanly.

Run by CTest: python3 pip_install_test.py SOURCE_DIR PYTHON VERSION [RRC]
(PYTHON: the interpreter the venvs are made from, Debian's, whose numpy
they see through --system-site-packages; RRC: rrc, whose export the taps
are compared with)
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE = PYTHON = VERSION = RRC = None

# The design printed by the installed module: its taps' bits as hex, where
# the module came from, and what pip says numpy is to it.
PROBE = """
import json, sys, rrcdesign
d = rrcdesign.design(2400, 4, 8, 0.25)
print(json.dumps({"file": rrcdesign.__file__, "version": rrcdesign.__version__,
                  "taps": [float(g).hex() for g in d.taps]}))
"""


def pip_environment():
    """No pip configuration of this machine or user, no index, and any
    attempt at the network refused at once: the builds must be offline."""
    environment = {key: value for key, value in os.environ.items() if not key.startswith("PIP_")}
    environment.update(PIP_CONFIG_FILE=os.devnull, PIP_NO_INDEX="1", PIP_NO_INPUT="1",
                       PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONNOUSERSITE="1",
                       http_proxy="http://127.0.0.1:9", https_proxy="http://127.0.0.1:9")
    environment.pop("PYTHONPATH", None)
    return environment


def run(command, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, env=pip_environment(), cwd=cwd, check=False)
    return result


class PipInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        cls.listing = sorted(os.listdir(SOURCE))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def venv(self, name):
        path = os.path.join(self.dir, name)
        made = run([PYTHON, "-m", "venv", "--system-site-packages", path])
        self.assertEqual(made.returncode, 0, made.stderr)
        return path, os.path.join(path, "bin", "python")

    def probe(self, python, venv):
        """The module as the venv imports it, from outside the source tree."""
        result = run([python, "-c", PROBE], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        found = json.loads(result.stdout)
        self.assertTrue(found["file"].startswith(os.path.join(venv, "lib")), found["file"])
        self.assertEqual(found["version"], VERSION)
        if RRC:
            export = subprocess.run([RRC, "export", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25",
                                     "--format", "json"], capture_output=True, text=True, check=True)
            self.assertEqual(found["taps"], [g.hex() for g in json.loads(export.stdout)["g"]])
        return found

    def test_install_then_wheel_into_another_venv(self):
        venv, python = self.venv("installed")
        install = run([python, "-m", "pip", "install", SOURCE])
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
        self.assertIn(f"Successfully installed rrcdesign-{VERSION}", install.stdout)
        # numpy is a dependency, met here by Debian's.
        show = run([python, "-m", "pip", "show", "rrcdesign"])
        self.assertIn("\nRequires: numpy\n", show.stdout)
        installed = self.probe(python, venv)

        wheels = os.path.join(self.dir, "wheels")
        built = run([python, "-m", "pip", "wheel", "--no-deps", "-w", wheels, SOURCE])
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        names = os.listdir(wheels)
        tag = f"cp{sys.version_info.major}{sys.version_info.minor}"
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], rf"^rrcdesign-{VERSION}-{tag}-{tag}-linux_[a-z0-9_]+\.whl$")
        with zipfile.ZipFile(os.path.join(wheels, names[0])) as wheel:
            members = wheel.namelist()
            self.assertIsNone(wheel.testzip())
        self.assertEqual(members[-1], f"rrcdesign-{VERSION}.dist-info/RECORD")
        for member in ("rrcdesign/__init__.py", "rrcdesign/rrc_drawing.py", "rrcdesign/py.typed"):
            self.assertIn(member, members)

        other, other_python = self.venv("other")
        from_wheel = run([other_python, "-m", "pip", "install", os.path.join(wheels, names[0])])
        self.assertEqual(from_wheel.returncode, 0, from_wheel.stdout + from_wheel.stderr)
        self.assertEqual(self.probe(other_python, other)["taps"], installed["taps"])
        # RECORD names every file: uninstalling leaves no package behind.
        removed = run([other_python, "-m", "pip", "uninstall", "-y", "rrcdesign"])
        self.assertEqual(removed.returncode, 0, removed.stderr)
        gone = run([other_python, "-c", "import rrcdesign"], cwd=self.dir)
        self.assertIn("ModuleNotFoundError", gone.stderr)
        # The builds ran in temporary directories: the source tree is as it was.
        self.assertEqual(sorted(os.listdir(SOURCE)), self.listing)


if __name__ == "__main__":
    SOURCE, PYTHON, VERSION = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    RRC = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    unittest.main(argv=sys.argv[:1], verbosity=2)
