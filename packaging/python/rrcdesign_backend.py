"""The build backend of `pip install .` and `pip wheel .` (PEP 517).

In the source tree and needing nothing but the standard library, so that
pip's build isolation works offline (pyproject.toml: requires = [],
backend-path). It configures the project's own CMake build in a temporary
directory for the interpreter that runs it (-DPython3_EXECUTABLE, the
interpreter of the venv that pip installs into), builds the Python module
alone, and packs the package directory that the build lays out into a
wheel for that interpreter's version, ABI and platform.

CMake, a C++20 compiler, pybind11 (Debian: pybind11-dev) and the
interpreter's headers (python3-dev) are needed, as for the CMake build.
CMAKE_BUILD_PARALLEL_LEVEL sets the number of compile jobs (default: up to
4); RRC_BACKEND_VERBOSE=1 shows CMake's output as it runs.
"""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

NAME = "rrcdesign"
SUMMARY = "Square-root raised-cosine transmit filter design, the same bits on every machine"
# Every entry of the wheel carries this time (the earliest a zip can hold),
# unless SOURCE_DATE_EPOCH says otherwise: the same tree gives the same wheel.
ZIP_EPOCH = (1980, 1, 1, 0, 0, 0)

_SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _version():
    """The project's version, from its CMakeLists.txt."""
    with open(os.path.join(_SOURCE, "CMakeLists.txt"), encoding="utf-8") as stream:
        found = re.search(r"^project\(rrcdesign VERSION (\d+\.\d+\.\d+)", stream.read(), re.MULTILINE)
    if not found:
        raise RuntimeError("no version in CMakeLists.txt")
    return found.group(1)


def _dependencies():
    """The [project] dependencies of pyproject.toml: one list of quoted
    names, read without a TOML parser (tomllib is not in every Python)."""
    with open(os.path.join(_SOURCE, "pyproject.toml"), encoding="utf-8") as stream:
        found = re.search(r"^dependencies = \[([^\]]*)\]", stream.read(), re.MULTILINE)
    return re.findall(r'"([^"]+)"', found.group(1)) if found else []


def _requires_python():
    with open(os.path.join(_SOURCE, "pyproject.toml"), encoding="utf-8") as stream:
        found = re.search(r'^requires-python = "([^"]+)"', stream.read(), re.MULTILINE)
    return found.group(1) if found else None


def _tag():
    """The wheel's tag for this interpreter: the compiled core is built for
    its version, its ABI and its platform alone."""
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    interpreter = f"cp{version}" if sys.implementation.name == "cpython" else f"{sys.implementation.name}{version}"
    abi = f"cp{version}{sys.abiflags}" if sys.implementation.name == "cpython" else "none"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}-{abi}-{platform}"


def _dist_info():
    return f"{NAME}-{_version()}.dist-info"


def _metadata():
    lines = ["Metadata-Version: 2.1", f"Name: {NAME}", f"Version: {_version()}", f"Summary: {SUMMARY}",
             "License: MIT"]
    requires = _requires_python()
    if requires:
        lines.append(f"Requires-Python: {requires}")
    lines += [f"Requires-Dist: {dependency}" for dependency in _dependencies()]
    return "\n".join(lines) + "\n"


def _wheel_file():
    return f"Wheel-Version: 1.0\nGenerator: rrcdesign_backend {_version()}\nRoot-Is-Purelib: false\nTag: {_tag()}\n"


def _write_metadata(directory):
    os.makedirs(directory, exist_ok=True)
    for name, text in (("METADATA", _metadata()), ("WHEEL", _wheel_file())):
        with open(os.path.join(directory, name), "w", encoding="utf-8", newline="\n") as stream:
            stream.write(text)


def _run(command, log):
    """Runs a step of the build; on failure, says which and shows its output."""
    verbose = os.environ.get("RRC_BACKEND_VERBOSE") == "1"
    print("rrcdesign_backend: " + " ".join(command), file=sys.stderr)
    run = subprocess.run(command, stdout=None if verbose else subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, check=False)
    if run.returncode != 0:
        if run.stdout:
            sys.stderr.write(run.stdout[-20000:])
        raise RuntimeError(f"{log} failed with exit status {run.returncode}: {' '.join(command)}")


def _build_package(build):
    """Builds the module in `build`; gives the package directory it lays out."""
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("cmake is not on the PATH (Debian: cmake)")
    _run([cmake, "-S", _SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
          f"-DPython3_EXECUTABLE={sys.executable}"], "configuring with CMake")
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(4, os.cpu_count() or 1))
    _run([cmake, "--build", build, "--target", "rrcdesign_core", "--parallel", jobs], "building the module")
    package = os.path.join(build, "python", NAME)
    cores = [name for name in os.listdir(package) if name.startswith("_core.")] if os.path.isdir(package) else []
    if not cores:
        raise RuntimeError("the build made no module: is pybind11 installed (Debian: pybind11-dev), and the "
                           f"headers of {sys.executable} (python3-dev)?")
    return package


def _record_line(archive_name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return f"{archive_name},sha256={digest},{len(data)}"


def _zip_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch and epoch.isdigit():
        import time
        return max(ZIP_EPOCH, time.gmtime(int(epoch))[:6])
    return ZIP_EPOCH


def _pack(package, wheel_path):
    """The wheel: the package's files, then the .dist-info with RECORD last."""
    entries = []
    for name in sorted(os.listdir(package)):
        path = os.path.join(package, name)
        if os.path.isfile(path):
            with open(path, "rb") as stream:
                entries.append((f"{NAME}/{name}", stream.read(), name.startswith("_core.")))
    info = _dist_info()
    entries.append((f"{info}/METADATA", _metadata().encode("utf-8"), False))
    entries.append((f"{info}/WHEEL", _wheel_file().encode("utf-8"), False))
    record = [_record_line(name, data) for name, data, _ in entries] + [f"{info}/RECORD,,"]
    entries.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode("utf-8"), False))
    when = _zip_time()
    partial = wheel_path + ".part"
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED) as wheel:
        for name, data, executable in entries:
            entry = zipfile.ZipInfo(name, date_time=when)
            entry.external_attr = (0o755 if executable else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    os.replace(partial, wheel_path)


# The PEP 517 hooks.

def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    _write_metadata(os.path.join(metadata_directory, _dist_info()))
    return _dist_info()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    name = f"{NAME}-{_version()}-{_tag()}.whl"
    with tempfile.TemporaryDirectory(prefix="rrcdesign-wheel-") as scratch:
        package = _build_package(os.path.join(scratch, "build"))
        os.makedirs(wheel_directory, exist_ok=True)
        _pack(package, os.path.join(wheel_directory, name))
    return name
