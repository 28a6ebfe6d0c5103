"""cmake --install into a staging directory, the installed program run end to
end, and the Debian package from cpack -G DEB checked by lintian.

Run by CTest: python3 install_test.py BUILD_DIR CMAKE CPACK VERSION
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = CMAKE = CPACK = VERSION = None
INSTALLED = ["usr/bin/rrcdesign", "usr/bin/rrcplot", "usr/share/doc/rrcdesign/changelog.gz",
             "usr/share/doc/rrcdesign/copyright", "usr/share/man/man1/rrcdesign.1.gz",
             "usr/share/man/man1/rrcplot.1.gz", "usr/share/rrcdesign/rrc_drawing.py"]
COMPRESSED = [path for path in INSTALLED if path.endswith(".gz")]
TYPICAL = b"list.txt\npoly.txt\nresp.txt\n2400\n4\n8\n0.25\n"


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
            for program in INSTALLED[:2]:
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


class Package(unittest.TestCase):
    def test_debian_package_holds_its_files_and_names_its_dependencies(self):
        if shutil.which("dpkg-deb") is None or shutil.which("dpkg") is None:
            self.skipTest("dpkg-deb is not installed")
        with tempfile.TemporaryDirectory() as scratch:
            run = subprocess.run([CPACK, "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB",
                                  "-B", scratch], capture_output=True, text=True, check=False)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            packages = [name for name in os.listdir(scratch) if name.endswith(".deb")]
            self.assertEqual(len(packages), 1, os.listdir(scratch))
            self.assertTrue(packages[0].startswith(f"rrcdesign_{VERSION}_"), packages[0])
            package = os.path.join(scratch, packages[0])

            listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True, check=True).stdout
            print(listing)
            held = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
            self.assertEqual(held, ["./" + path for path in INSTALLED])
            for line in listing.splitlines():
                if line.endswith(("/rrcdesign", "/rrcplot")):
                    self.assertTrue(line.startswith("-rwxr-xr-x"), line)

            fields = {}
            for name in ("Version", "Depends", "Recommends", "Maintainer"):
                fields[name] = subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True, text=True,
                                              check=True).stdout.strip()
            print(fields)
            self.assertEqual(fields["Version"], VERSION)
            depends = [entry.split()[0] for entry in fields["Depends"].split(", ")]
            for needed in ("python3", "libc6", "libstdc++6"):
                self.assertIn(needed, depends)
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

            if shutil.which("lintian") is None:
                self.skipTest("lintian is not installed")
            lint = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", package],
                                  capture_output=True, text=True, check=False)
            print("lintian:", lint.stdout, lint.stderr, sep="\n")
            self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)


if __name__ == "__main__":
    BUILD, CMAKE, CPACK, VERSION = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1], verbosity=2)
