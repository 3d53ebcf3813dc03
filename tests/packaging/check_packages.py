"""Checks the packages that scripts/package made under build/packages: the
Debian package installs into a scratch root (dpkg -x) and its lwbuild runs
from there; the Windows ZIP holds both programs, each with its version
resource and manifest, and the documents. Run by scripts/test after
scripts/package: python3 tests/packaging/check_packages.py"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGES = os.path.join(SOURCE_DIR, "build", "packages")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
import pe_resources  # noqa: E402


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(Linkwright\s+VERSION\s+([0-9.]+)", f.read()).group(1)


VERSION = project_version()


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


class DebianPackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        debs = glob.glob(os.path.join(PACKAGES, "lwbuild_%s_*.deb" % VERSION))
        if len(debs) != 1:
            raise AssertionError("expected one lwbuild_%s_*.deb in %s, found %s" % (VERSION, PACKAGES, debs))
        cls.deb = debs[0]
        cls.root = tempfile.mkdtemp(prefix="lw-deb-root-")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "lwbuild")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertIn("libc6", self.field("Depends"))
        self.assertTrue(self.field("Maintainer"))

    def test_installed_program_runs(self):
        program = os.path.join(self.root, "usr", "bin", "lwbuild")
        self.assertTrue(os.access(program, os.X_OK), program)
        result = subprocess.run([program, "--version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, ("Linkwright %s\n" % VERSION).encode())

    def test_manual_page_and_documents(self):
        page = gzip.decompress(read(os.path.join(self.root, "usr/share/man/man1/lwbuild.1.gz")))
        self.assertEqual(page, read(os.path.join(SOURCE_DIR, "docs", "lwbuild.1")))
        doc = os.path.join(self.root, "usr/share/doc/lwbuild")
        self.assertEqual(read(os.path.join(doc, "examples/example.ini")),
                         read(os.path.join(SOURCE_DIR, "examples/example.ini")))
        self.assertEqual(read(os.path.join(doc, "copyright")), read(os.path.join(SOURCE_DIR, "LICENSE")))
        self.assertTrue(os.path.isfile(os.path.join(doc, "README.md")))


class WindowsZipTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.path = os.path.join(PACKAGES, "Linkwright-%s-windows.zip" % VERSION)
        cls.zip = zipfile.ZipFile(cls.path)
        cls.top = "Linkwright-%s-windows/" % VERSION
        cls.scratch = tempfile.mkdtemp(prefix="lw-zip-")

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()
        shutil.rmtree(cls.scratch, True)

    def test_contents(self):
        files = sorted(n[len(self.top):] for n in self.zip.namelist()
                       if n.startswith(self.top) and not n.endswith("/"))
        self.assertEqual(files, ["LICENSE", "README.md", "examples/example.ini",
                                 "x64/LWBUILD.EXE", "x86/LWBUILD.EXE"])
        self.assertEqual(self.zip.read(self.top + "examples/example.ini"),
                         read(os.path.join(SOURCE_DIR, "examples/example.ini")))

    def test_programs_are_the_two_builds_with_their_resources(self):
        machines = {"x64": 0x8664, "x86": 0x14C}
        for arch, machine in machines.items():
            with self.subTest(arch=arch):
                exe = self.zip.extract(self.top + arch + "/LWBUILD.EXE", self.scratch)
                data = read(exe)
                pe = int.from_bytes(data[0x3C:0x40], "little")
                self.assertEqual(int.from_bytes(data[pe + 4:pe + 6], "little"), machine)
                pe_resources.check_program_resources(self, exe, VERSION)


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    print("package checks: %d passed, %d failed, %d skipped"
          % (result.testsRun - failed - skipped, failed, skipped))
    sys.exit(1 if failed else 0)
