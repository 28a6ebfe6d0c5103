"""cmake --install into a staging directory, the installed program run end to
end, and the Debian package from cpack -G DEB.

Run by CTest: python3 install_test.py BUILD_DIR CMAKE CPACK VERSION
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = CMAKE = CPACK = VERSION = None
INSTALLED = ["usr/bin/rrcdesign", "usr/bin/rrcplot", "usr/share/man/man1/rrcdesign.1"]
TYPICAL = b"list.txt\npoly.txt\nresp.txt\n2400\n4\n8\n0.25\n"


def files_under(root):
    found = []
    for directory, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(directory, name), root) for name in names]
    return sorted(found)


class Install(unittest.TestCase):
    def test_staged_install_runs_end_to_end(self):
        with tempfile.TemporaryDirectory() as scratch:
            stage = os.path.join(scratch, "stage")
            run = subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], capture_output=True, text=True,
                                 env=dict(os.environ, DESTDIR=stage), check=False)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(files_under(stage), INSTALLED)
            for program in INSTALLED[:2]:
                self.assertTrue(os.access(os.path.join(stage, program), os.X_OK), program)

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
    def test_debian_package_holds_the_three_files_and_names_its_dependencies(self):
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

            fields = subprocess.run(["dpkg-deb", "-f", package, "Package", "Version", "Depends", "Maintainer"],
                                    capture_output=True, text=True, check=True).stdout
            print(fields)
            self.assertIn(f"Version: {VERSION}\n", fields)
            depends = fields.split("Depends: ")[1].split("\n")[0]
            for needed in ("python3", "python3-numpy", "python3-matplotlib", "libc6", "libstdc++6"):
                self.assertIn(needed, [entry.split()[0] for entry in depends.split(", ")], depends)


if __name__ == "__main__":
    BUILD, CMAKE, CPACK, VERSION = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1], verbosity=2)
