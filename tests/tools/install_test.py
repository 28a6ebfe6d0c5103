"""cmake --install into a staging directory, the installed programs run end
to end, the Python module installed as a component and imported, and the
Debian packages from cpack -G DEB (rrcdesign, python3-rrcdesign) checked by
lintian.

Run by CTest: python3 install_test.py BUILD_DIR CMAKE CPACK VERSION RUNTIME
(RUNTIME: "static" where the programs are linked as one static image,
"shared" where they load the shared C and C++ libraries)
"""

import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = CMAKE = CPACK = VERSION = RUNTIME = None
# The component "program"; rrc and its page when rrc is built (it needs CLI11).
INSTALLED = PROGRAMS = COMPRESSED = None
# The component "python", when the module is built: its files under the
# module directory, and the package's documents.
MODULE_FILES = ["__init__.py", "__init__.pyi", "_core.cpython-{abi}.so", "link.py", "py.typed", "rrc_drawing.py"]
PYTHON_DOCUMENTS = ["usr/share/doc/python3-rrcdesign/changelog.gz", "usr/share/doc/python3-rrcdesign/copyright"]
TYPICAL = b"list.txt\npoly.txt\nresp.txt\n2400\n4\n8\n0.25\n"


def set_expected_files():
    global INSTALLED, PROGRAMS, COMPRESSED
    with_rrc = os.path.exists(os.path.join(BUILD, "rrc"))
    PROGRAMS = ["usr/bin/rrcdesign", "usr/bin/rrcplot"] + (["usr/bin/rrc"] if with_rrc else [])
    INSTALLED = sorted(PROGRAMS + ["usr/share/doc/rrcdesign/changelog.gz", "usr/share/doc/rrcdesign/copyright",
                                   "usr/share/man/man1/rrcdesign.1.gz", "usr/share/man/man1/rrcplot.1.gz",
                                   "usr/share/rrcdesign/rrc_drawing.py"] +
                       (["usr/share/man/man1/rrc.1.gz"] if with_rrc else []) +
                       (["usr/share/lintian/overrides/rrcdesign"] if RUNTIME == "static" else []))
    COMPRESSED = [path for path in INSTALLED if path.endswith(".gz")]


def module_built():
    return bool(glob.glob(os.path.join(BUILD, "python", "rrcdesign", "_core.*.so")))


def module_files(site):
    """The module's installed files under `site` (a dist-packages directory)."""
    core = os.path.basename(glob.glob(os.path.join(BUILD, "python", "rrcdesign", "_core.*.so"))[0])
    abi = core[len("_core.cpython-"):-len(".so")]
    return sorted(f"{site}/rrcdesign/{name.format(abi=abi)}" for name in MODULE_FILES)


def files_under(root):
    found = []
    for directory, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(directory, name), root) for name in names]
    return sorted(found)


def assert_gzipped_for_debian(test, path):
    """gzip -9n: the maximum-compression flag, no file name, no time stamp."""
    with open(path, "rb") as stream:
        header = stream.read(10)
    test.assertEqual(header[:3], b"\x1f\x8b\x08", path)
    test.assertEqual(header[3] & 0x08, 0, f"{path}: the original name is stored")
    test.assertEqual(header[4:8], b"\0\0\0\0", f"{path}: a time stamp is stored")
    test.assertEqual(header[8], 2, f"{path}: not compressed with -9")


def assert_stripped(test, path):
    kind = subprocess.run(["file", "-b", path], capture_output=True, text=True, check=True).stdout
    test.assertIn(", stripped", kind, path)


class Install(unittest.TestCase):
    def test_staged_install_runs_end_to_end(self):
        with tempfile.TemporaryDirectory() as scratch:
            stage = os.path.join(scratch, "stage")
            run = subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr", "--strip"], capture_output=True,
                                 text=True, env=dict(os.environ, DESTDIR=stage), check=False)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(files_under(stage), INSTALLED)
            for program in PROGRAMS:
                self.assertTrue(os.access(os.path.join(stage, program), os.X_OK), program)
            if shutil.which("file"):
                assert_stripped(self, os.path.join(stage, "usr/bin/rrcdesign"))
            for path in COMPRESSED:
                assert_gzipped_for_debian(self, os.path.join(stage, path))
            with open(os.path.join(stage, "usr/share/doc/rrcdesign/copyright"), encoding="utf-8") as stream:
                copyright_file = stream.read()
            self.assertTrue(copyright_file.startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"), copyright_file)
            self.assertIn("\nFiles: *\nCopyright: 2026 The rrcdesign developers\nLicense: Expat\n"
                          " Permission is hereby granted, free of charge,", copyright_file)

            program = os.path.join(stage, "usr/bin/rrcdesign")
            version = subprocess.run([program, "--version"], capture_output=True, text=True, check=False)
            self.assertEqual((version.returncode, version.stdout), (0, f"rrcdesign {VERSION}\n"))
            if "usr/bin/rrc" in PROGRAMS:
                rrc = os.path.join(stage, "usr/bin/rrc")
                version = subprocess.run([rrc, "--version"], capture_output=True, text=True, check=False)
                self.assertEqual((version.returncode, version.stdout), (0, f"rrc {VERSION}\n"))
                exported = subprocess.run([rrc, "export", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25",
                                           "--format", "hex", "--bits", "16"], capture_output=True, text=True,
                                          check=False)
                self.assertEqual((exported.returncode, exported.stdout.splitlines()[4:6]), (0, ["FFF9", "FFFC"]))

            work = os.path.join(scratch, "work")
            os.mkdir(work)
            run = subprocess.run([program], input=TYPICAL, cwd=work, capture_output=True, check=False)
            self.assertEqual((run.returncode, run.stderr), (0, b""))
            with open(os.path.join(work, "list.txt"), "rb") as stream:
                records = stream.read().split(b"\r\n")
            self.assertEqual(len(records), 66)  # 65 records and the empty rest behind the last CR LF
            self.assertEqual(records[32], b"  0.000000000000000E+000   1.06830990352865     ")
            with open(os.path.join(work, "resp.txt"), "rb") as stream:
                self.assertTrue(stream.read().endswith(b"   4800.002      -80.0236550175522     \r\n"))

            plot = subprocess.run([os.path.join(stage, "usr/bin/rrcplot"), "list.txt", "resp.txt", "-o", "rrc.svg"],
                                  cwd=work, capture_output=True, text=True,
                                  env=dict(os.environ, MPLCONFIGDIR=scratch), check=False)
            self.assertEqual(plot.returncode, 0, plot.stderr)
            self.assertIn("ALPHA: 0.25 ", plot.stdout)
            self.assertTrue(os.path.getsize(os.path.join(work, "rrc.svg")) > 0)


class PythonModule(unittest.TestCase):
    def test_component_installs_where_python_imports_it(self):
        if not module_built():
            self.skipTest("the Python module is not built")
        python = f"python{sys.version_info.major}.{sys.version_info.minor}"
        for prefix, site in (("/usr", "usr/lib/python3/dist-packages"),
                             ("/usr/local", f"usr/local/lib/{python}/dist-packages")):
            with tempfile.TemporaryDirectory() as scratch:
                stage = os.path.join(scratch, "stage")
                run = subprocess.run([CMAKE, "--install", BUILD, "--component", "python", "--prefix", prefix,
                                      "--strip"], capture_output=True, text=True, env=dict(os.environ, DESTDIR=stage),
                                     check=False)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                documents = [prefix.lstrip("/") + path[3:] for path in PYTHON_DOCUMENTS]
                self.assertEqual(files_under(stage), sorted(module_files(site) + documents))
                # Imported from the staged directory alone, by the interpreter it was built for.
                imported = subprocess.run(
                    [sys.executable, "-c", "import rrcdesign; d = rrcdesign.design(2400.0, 4, 8, 0.25); "
                     "print(rrcdesign.__file__); print(rrcdesign.__version__, len(d.taps), d.quantize(16)[:2])"],
                    cwd=scratch, capture_output=True, text=True, check=False,
                    env=dict(os.environ, PYTHONPATH=os.path.join(stage, site)))
                self.assertEqual(imported.returncode, 0, imported.stderr)
                self.assertEqual(imported.stdout.splitlines(),
                                 [os.path.join(stage, site, "rrcdesign", "__init__.py"), f"{VERSION} 65 [-7 -4]"])


class Package(unittest.TestCase):
    def test_debian_package_holds_its_files_and_names_its_dependencies(self):
        if shutil.which("dpkg-deb") is None or shutil.which("dpkg") is None:
            self.skipTest("dpkg-deb is not installed")
        with tempfile.TemporaryDirectory() as scratch:
            run = subprocess.run([CPACK, "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB",
                                  "-B", scratch], capture_output=True, text=True, check=False)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            packages = sorted(name for name in os.listdir(scratch) if name.endswith(".deb"))
            expected = (["python3-rrcdesign"] if module_built() else []) + ["rrcdesign"]
            self.assertEqual([name.split("_")[:2] for name in packages], [[name, VERSION] for name in expected])
            package = os.path.join(scratch, packages[-1])

            listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True, check=True).stdout
            print(listing)
            held = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
            self.assertEqual(held, ["./" + path for path in INSTALLED])
            for line in listing.splitlines():
                if line.endswith(("/bin/rrcdesign", "/bin/rrcplot")):
                    self.assertTrue(line.startswith("-rwxr-xr-x"), line)

            fields = {}
            for name in ("Version", "Depends", "Recommends", "Maintainer", "Built-Using"):
                fields[name] = subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True, text=True,
                                              check=True).stdout.strip()
            print(fields)
            self.assertEqual(fields["Version"], VERSION)
            depends = [entry.split()[0] for entry in fields["Depends"].split(", ")]
            self.assertIn("python3", depends)
            for runtime in ("libc6", "libstdc++6", "libgcc-s1"):
                if RUNTIME == "static":
                    self.assertNotIn(runtime, depends)
                else:
                    self.assertIn(runtime, depends)
            # The static programs carry the C library, whose source version Debian names.
            if RUNTIME == "static":
                self.assertRegex(fields["Built-Using"], r"^glibc \(= [0-9][^ ]*\)$")
            else:
                self.assertEqual(fields["Built-Using"], "")
            # Only rrcplot draws; the program and rrcplot's message work without them.
            self.assertNotIn("python3-numpy", depends)
            self.assertEqual(fields["Recommends"], "python3-numpy, python3-matplotlib")
            self.assertNotIn("localhost", fields["Maintainer"])

            unpacked = os.path.join(scratch, "unpacked")
            subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)
            if shutil.which("file"):
                assert_stripped(self, os.path.join(unpacked, "usr/bin/rrcdesign"))
            for path in COMPRESSED:
                assert_gzipped_for_debian(self, os.path.join(unpacked, path))
            with gzip.open(os.path.join(unpacked, "usr/share/doc/rrcdesign/changelog.gz"), "rt") as stream:
                self.assertTrue(stream.readline().startswith(f"rrcdesign ({VERSION}) "),
                                "packaging/changelog has no entry for this version at the top")

            if module_built():
                self.check_python_package(os.path.join(scratch, packages[0]), scratch)
            if shutil.which("lintian") is None:
                self.skipTest("lintian is not installed")
            for name in packages:
                lint = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info",
                                       os.path.join(scratch, name)], capture_output=True, text=True, check=False)
                print(f"lintian {name}:", lint.stdout, lint.stderr, sep="\n")
                self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)

    def check_python_package(self, package, scratch):
        listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True, check=True).stdout
        print(listing)
        held = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
        self.assertEqual(held, ["./" + path for path in sorted(module_files("usr/lib/python3/dist-packages") +
                                                               PYTHON_DOCUMENTS)])
        fields = {name: subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True, text=True,
                                       check=True).stdout.strip()
                  for name in ("Version", "Depends", "Recommends", "Section")}
        print(fields)
        self.assertEqual((fields["Version"], fields["Section"], fields["Recommends"]),
                         (VERSION, "python", "python3-matplotlib"))
        depends = [entry.split()[0] for entry in fields["Depends"].split(", ")]
        for needed in ("python3", "python3-numpy", "libc6", "libstdc++6"):
            self.assertIn(needed, depends)
        unpacked = os.path.join(scratch, "unpacked-python")
        subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)
        core = [path for path in module_files("usr/lib/python3/dist-packages") if "/_core." in path][0]
        if shutil.which("file"):
            assert_stripped(self, os.path.join(unpacked, core))


if __name__ == "__main__":
    BUILD, CMAKE, CPACK, VERSION, RUNTIME = sys.argv[1:6]
    set_expected_files()
    unittest.main(argv=sys.argv[:1], verbosity=2)
