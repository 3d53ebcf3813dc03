"""Shared helpers for the end-to-end tests.

Each test script is run by CTest with these environment variables:
  LW_TARGET            "native", "windows" or "cross"
  LW_PROGRAM           the program under test (lwbuild, or LWBUILD.EXE run under Wine)
  LW_NATIVE_BUILD_DIR  the native build tree (helper programs such as lnkdump)
  LW_WINDOWS_BUILD_DIR the Windows build tree (LWBUILD.EXE and the Windows helper programs)
  LW_SOURCE_DIR        the source tree
  LW_REQUIRE_WINE      "ON" when a missing Windows program is a failure, not a skip
  WINEPREFIX, LW_WINE_HARNESS  the private Wine prefix and the harness script
"""

import os
import shutil
import subprocess
import tempfile
import unittest

TARGET = os.environ.get("LW_TARGET", "native")
PROGRAM = os.environ.get("LW_PROGRAM", "")
NATIVE_BUILD_DIR = os.environ.get("LW_NATIVE_BUILD_DIR", "")
WINDOWS_BUILD_DIR = os.environ.get("LW_WINDOWS_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("LW_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
REQUIRE_WINE = os.environ.get("LW_REQUIRE_WINE", "OFF").upper() in ("ON", "1", "TRUE", "YES")
HARNESS = os.environ.get("LW_WINE_HARNESS", os.path.join(SOURCE_DIR, "tests", "wine", "wine-harness"))

IS_WINDOWS = TARGET == "windows"


def windows_tool(name):
    """Path of a Windows helper program (tests/wine/NAME.cc) in the Windows build tree."""
    return os.path.join(WINDOWS_BUILD_DIR, name + ".exe")


def native_tool(name):
    """Path of a native helper program (tests/tools/NAME.cc) in the native build tree."""
    return os.path.join(NATIVE_BUILD_DIR, name)


def require_file(testcase, path):
    """Skips the test when `path` is missing, or fails when Wine tests are required."""
    if not os.path.exists(path):
        if REQUIRE_WINE:
            testcase.fail("missing program: " + path)
        testcase.skipTest("missing program: " + path)


def winpath(path):
    """The Windows form of a Linux path, through Wine's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_exe(exe, args, cwd=None, env=None, stdout=None, timeout=120):
    """Runs a program of either kind; a .exe/.EXE goes through the Wine harness.

    Returns subprocess.CompletedProcess with stdout as bytes (stderr separate)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    if exe.lower().endswith(".exe"):
        cmd = [HARNESS, "run", exe] + list(args)
    else:
        cmd = [exe] + list(args)
    kwargs = {}
    if stdout is not None:
        kwargs["stdout"] = stdout
    else:
        kwargs["stdout"] = subprocess.PIPE
    return subprocess.run(cmd, cwd=cwd, env=full_env, stdin=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=timeout, **kwargs)


def run_program(args, cwd=None, env=None, stdout=None, timeout=120):
    """Runs the program under test (LW_PROGRAM) with `args`."""
    return run_exe(PROGRAM, args, cwd=cwd, env=env, stdout=stdout, timeout=timeout)


def path_arg(path):
    """A path as the program under test takes it on its command line or in a job file."""
    return winpath(path) if IS_WINDOWS else path


class TempDirTestCase(unittest.TestCase):
    """A test case with a fresh temporary folder in self.dir, removed afterwards."""

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="lw-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def write(self, name, text, newline="\r\n", encoding="latin-1"):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline=newline, encoding=encoding) as f:
            f.write(text)
        return path


def main():
    unittest.main(verbosity=2)
