"""Checks the packages that scripts/package made under build/packages: the
Debian package installs into a scratch root (dpkg -x) and its lwbuild runs
from there; the Windows ZIP holds both programs, each with its version
resource and manifest; the two MSIs' tables (msiinfo) and files (msiextract)
are what a per-machine install of this version needs, and under Wine, in a
private prefix, the x64 one installs, its program runs, a newer version
replaces it and the uninstall removes every file. Every package holds the
documents, and their links lead to documents the package holds. Run by
scripts/test after scripts/package: python3 tests/packaging/check_packages.py"""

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

# The documents every package holds, by their place below the package's top
# (the .deb names the licence "copyright", as Debian does).
DOCUMENTS = ["LICENSE", "README.md", "docs/deployment.md", "docs/job-files.md", "docs/json-report.md",
             "docs/tokens.md", "examples/example.ini"]
# Documents of the source tree that the packages leave out (building,
# testing, measuring): the shipped documents may name them as such.
SOURCE_TREE_DOCUMENTS = {"docs/development.md", "docs/performance.md", "docs/architecture.md"}

# How Windows Installer recognises an installed Linkwright: it must never change.
UPGRADE_CODE = "{358A37D6-1B1E-4FDC-92B4-BE6369450D63}"
MAKE_MSI = os.path.join(SOURCE_DIR, "packaging", "windows", "make-msi")
WINE_HARNESS = os.path.join(SOURCE_DIR, "tests", "wine", "wine-harness")


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def check_documents(test, top, names=None):
    """The documents below `top` are the source's, byte for byte, and every
    relative link in the Markdown ones leads to a file below `top` (or to a
    document of the source tree the packages leave out)."""
    names = names or {name: name for name in DOCUMENTS}
    for name, packaged in names.items():
        with test.subTest(document=name):
            test.assertEqual(read(os.path.join(top, packaged)), read(os.path.join(SOURCE_DIR, name)))
    for name in DOCUMENTS:
        if not name.endswith(".md"):
            continue
        text = read(os.path.join(top, names[name]), "r")
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            target = target.split("#")[0]
            if not target or re.match(r"[a-z][a-z0-9+.-]*:", target):
                continue  # an anchor in the same document, a web address
            path = os.path.normpath(os.path.join(os.path.dirname(name), target))
            with test.subTest(document=name, link=target):
                if path not in SOURCE_TREE_DOCUMENTS:
                    test.assertTrue(os.path.exists(os.path.join(top, names.get(path, path))),
                                    "%s links to %s, which the package does not hold" % (name, target))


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
        names = {name: name for name in DOCUMENTS}
        names["LICENSE"] = "copyright"
        check_documents(self, doc, names)
        # The manual page sends the reader to files of this package.
        for path in set(re.findall(rb"/usr/share/doc/lwbuild/[\w./-]*\w", page)):
            with self.subTest(named_in_manual_page=path):
                self.assertTrue(os.path.exists(os.path.join(self.root, path.decode().lstrip("/"))), path)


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
        self.assertEqual(files, sorted(DOCUMENTS + ["x64/LWBUILD.EXE", "x86/LWBUILD.EXE"]))
        self.zip.extractall(self.scratch)
        check_documents(self, os.path.join(self.scratch, self.top))

    def test_programs_are_the_two_builds_with_their_resources(self):
        machines = {"x64": 0x8664, "x86": 0x14C}
        for arch, machine in machines.items():
            with self.subTest(arch=arch):
                exe = self.zip.extract(self.top + arch + "/LWBUILD.EXE", self.scratch)
                data = read(exe)
                pe = int.from_bytes(data[0x3C:0x40], "little")
                self.assertEqual(int.from_bytes(data[pe + 4:pe + 6], "little"), machine)
                pe_resources.check_program_resources(self, exe, VERSION)


def msi_path(arch):
    return os.path.join(PACKAGES, "Linkwright-%s-windows-%s.msi" % (VERSION, arch))


def msi_table(path, table):
    """The rows of one table of an MSI (msiinfo export), by column name."""
    text = subprocess.run(["msiinfo", "export", path, table], check=True,
                          stdout=subprocess.PIPE, text=True).stdout
    lines = text.replace("\r\n", "\n").split("\n")
    columns = lines[0].split("\t")
    # Below the names: the column types, then the table's name and keys.
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def msi_properties(path):
    return {row["Property"]: row["Value"] for row in msi_table(path, "Property")}


def files_below(top):
    return sorted(os.path.relpath(os.path.join(folder, name), top).replace(os.sep, "/")
                  for folder, _, names in os.walk(top) for name in names)


def without_time_stamp(program):
    """A PE file with its link time stamp and checksum blanked."""
    data = bytearray(program)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    data[pe + 8:pe + 12] = bytes(4)       # COFF header: TimeDateStamp
    data[pe + 88:pe + 92] = bytes(4)      # optional header: CheckSum
    return bytes(data)


def newer_version(version):
    major, minor, patch = (int(p) for p in version.split("."))
    return "%d.%d.%d" % (major, minor, patch + 1)


# What each MSI installs, below its folder.
MSI_FILES = sorted(DOCUMENTS + ["LWBUILD.EXE"])
# The folder each MSI installs into, as Windows names it.
PROGRAM_FILES = {"x64": "ProgramFiles64Folder", "x86": "ProgramFilesFolder"}


class WindowsInstallerPackageTest(unittest.TestCase):
    """The two MSIs, read with msitools: what a per-machine install of this
    version needs, the documents, and nothing run but the standard actions."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="lw-msi-")
        cls.extracted = {}
        for arch in PROGRAM_FILES:
            folder = os.path.join(cls.scratch, arch)
            subprocess.run(["msiextract", "-C", folder, msi_path(arch)], check=True,
                           stdout=subprocess.DEVNULL)
            # msiextract names the 32-bit Program Files folder only.
            programs = [f for f, _, names in os.walk(folder) if "LWBUILD.EXE" in names]
            cls.extracted[arch] = programs[0] if len(programs) == 1 else folder

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, True)

    def test_product_version_and_codes(self):
        codes = set()
        for arch in PROGRAM_FILES:
            with self.subTest(arch=arch):
                path = msi_path(arch)
                properties = msi_properties(path)
                self.assertEqual(properties["ProductName"], "Linkwright")
                self.assertEqual(properties["ProductVersion"], VERSION)
                self.assertEqual(properties["UpgradeCode"], UPGRADE_CODE)
                self.assertEqual(properties["ALLUSERS"], "1")  # per machine
                # The product code belongs to the version and architecture, the
                # same in every build of them (what detection rules look for).
                expected = subprocess.run([MAKE_MSI, "--product-code", "--arch", arch, "--version", VERSION],
                                          check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
                self.assertEqual(properties["ProductCode"], expected)
                codes.add(expected)
                summary = subprocess.run(["msiinfo", "suminfo", path], check=True,
                                         stdout=subprocess.PIPE, text=True).stdout
                platform = {"x64": "x64", "x86": "Intel"}[arch]
                self.assertIn("Template: %s;1033\n" % platform, summary)
        self.assertEqual(len(codes), 2)

    def test_files_go_to_program_files_linkwright(self):
        for arch, program_files in PROGRAM_FILES.items():
            with self.subTest(arch=arch):
                path = msi_path(arch)
                directories = {row["Directory"]: row for row in msi_table(path, "Directory")}
                self.assertEqual(directories["INSTALLDIR"]["Directory_Parent"], program_files)
                self.assertEqual(directories["INSTALLDIR"]["DefaultDir"], "Linkwright")
                top = self.extracted[arch]
                self.assertEqual(files_below(top), MSI_FILES)
                check_documents(self, top)
                # The same program as in the ZIP, stripped the same way (strip
                # stamps the time it wrote the file, and the checksum follows).
                with zipfile.ZipFile(os.path.join(PACKAGES, "Linkwright-%s-windows.zip" % VERSION)) as z:
                    zipped = z.read("Linkwright-%s-windows/%s/LWBUILD.EXE" % (VERSION, arch))
                self.assertEqual(without_time_stamp(read(os.path.join(top, "LWBUILD.EXE"))),
                                 without_time_stamp(zipped))
                # Windows keeps a 64-bit package's components in the 64-bit
                # views of the file system and registry only when they say so.
                bits = {int(row["Attributes"]) & 256 for row in msi_table(path, "Component")}
                self.assertEqual(bits, {256 if arch == "x64" else 0})

    def test_the_state_folder_is_made_for_administrators_only(self):
        # %ProgramData%\Linkwright, made with a protected access list: SYSTEM
        # and the Administrators only, nothing inherited from %ProgramData%
        # (where every user may create files). Wine's msiexec makes the
        # folder but applies no access list, so only the tables can show it.
        for arch in PROGRAM_FILES:
            with self.subTest(arch=arch):
                path = msi_path(arch)
                directories = {row["Directory"]: row for row in msi_table(path, "Directory")}
                self.assertEqual((directories["STATEDIR"]["Directory_Parent"], directories["STATEDIR"]["DefaultDir"]),
                                 ("CommonAppDataFolder", "Linkwright"))
                self.assertIn({"Directory_": "STATEDIR", "Component_": "StateFolder"}, msi_table(path, "CreateFolder"))
                self.assertEqual(msi_table(path, "MsiLockPermissionsEx"),
                                 [{"MsiLockPermissionsEx": "StateFolder", "LockObject": "STATEDIR",
                                   "Table": "CreateFolder", "SDDLText": "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                   "Condition": ""}])
                actions = {row["Action"] for row in msi_table(path, "InstallExecuteSequence")}
                self.assertIn("CreateFolders", actions)

    def test_standard_actions_and_major_upgrade_only(self):
        for arch in PROGRAM_FILES:
            with self.subTest(arch=arch):
                path = msi_path(arch)
                self.assertEqual(msi_table(path, "CustomAction"), [])
                actions = {row["Action"] for row in msi_table(path, "InstallExecuteSequence")}
                self.assertTrue({"FindRelatedProducts", "RemoveExistingProducts"} <= actions, actions)
                # Older versions are found and removed; a newer one installed
                # stops this one (the launch condition on its property).
                rows = msi_table(path, "Upgrade")
                older = [r for r in rows if r["VersionMax"] == VERSION and not int(r["Attributes"]) & 2]
                newer = [r for r in rows if r["VersionMin"] == VERSION and int(r["Attributes"]) & 2]
                self.assertEqual(len(older), 1, rows)
                self.assertEqual(len(newer), 1, rows)
                self.assertEqual({r["UpgradeCode"] for r in rows}, {UPGRADE_CODE})
                conditions = [r["Condition"] for r in msi_table(path, "LaunchCondition")]
                self.assertEqual(conditions, ["NOT " + newer[0]["ActionProperty"]])


UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class WindowsInstallerUnderWineTest(unittest.TestCase):
    """The MSIs installed by Wine's msiexec, quietly, in a private prefix."""

    @classmethod
    def setUpClass(cls):
        if not (os.path.exists("/usr/lib/wine/wine64") or shutil.which("wine64") or shutil.which("wine")):
            raise unittest.SkipTest("Wine is not installed (scripts/setup installs it)")
        cls.scratch = tempfile.mkdtemp(prefix="lw-msi-wine-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix)
        subprocess.run([WINE_HARNESS, "setup"], env=cls.env, check=True, timeout=300)
        cls.drive_c = os.path.join(cls.prefix, "drive_c")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([WINE_HARNESS, "teardown"], env=cls.env, timeout=120)
        shutil.rmtree(cls.scratch, True)

    def wine(self, *args):
        return subprocess.run([WINE_HARNESS, "run"] + list(args), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=300)

    def winpath(self, path):
        return subprocess.run([WINE_HARNESS, "winpath", path], env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    def msiexec(self, switch, package):
        """Runs msiexec /i or /x on a package quietly; its exit code."""
        return self.wine("msiexec", switch, self.winpath(package), "/qn").returncode

    def newer_x64_package(self):
        """An x64 MSI of the next version, made as scripts/package makes one."""
        version = newer_version(VERSION)
        newer = os.path.join(self.scratch, "Linkwright-%s-windows-x64.msi" % version)
        if not os.path.exists(newer):
            with zipfile.ZipFile(os.path.join(PACKAGES, "Linkwright-%s-windows.zip" % VERSION)) as z:
                program = z.extract("Linkwright-%s-windows/x64/LWBUILD.EXE" % VERSION, self.scratch)
            subprocess.run([MAKE_MSI, "--arch", "x64", "--version", version, "--program", program,
                            "--output", newer], check=True)
        return newer, version, msi_properties(newer)["ProductCode"]

    def registered_version(self, product_code, view="64"):
        """The version Windows lists the product under, None when it is not
        installed; a 32-bit package is listed in the registry's 32-bit view."""
        result = self.wine("reg", "query", UNINSTALL_KEY + product_code, "/v", "DisplayVersion",
                           "/reg:" + view)
        if result.returncode != 0:
            return None
        match = re.search(rb"DisplayVersion\s+REG_SZ\s+(\S+)", result.stdout)
        return match.group(1).decode() if match else ""

    def test_x64_installs_runs_upgrades_and_uninstalls(self):
        package = msi_path("x64")
        code = msi_properties(package)["ProductCode"]
        folder = os.path.join(self.drive_c, "Program Files", "Linkwright")

        self.assertEqual(self.msiexec("/i", package), 0)
        self.assertEqual(files_below(folder), MSI_FILES)
        check_documents(self, folder)
        self.assertEqual(self.registered_version(code), VERSION)
        result = self.wine("C:\\Program Files\\Linkwright\\LWBUILD.EXE", "--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), ["Linkwright " + VERSION])

        # A newer version replaces it whole: one product listed, its files there.
        newer, version, newer_code = self.newer_x64_package()
        self.assertNotEqual(newer_code, code)
        self.assertEqual(self.msiexec("/i", newer), 0)
        self.assertIsNone(self.registered_version(code))
        self.assertEqual(self.registered_version(newer_code), version)
        self.assertEqual(files_below(folder), MSI_FILES)

        # The older package does not go back over it.
        self.assertNotEqual(self.msiexec("/i", package), 0)
        self.assertIsNone(self.registered_version(code))
        self.assertEqual(self.registered_version(newer_code), version)

        self.assertEqual(self.msiexec("/x", newer), 0)
        self.assertFalse(os.path.exists(folder), files_below(folder))
        self.assertIsNone(self.registered_version(newer_code))

    def test_x86_installs_and_a_newer_x64_replaces_it(self):
        # Into the 32-bit Program Files of a 64-bit system. Its program is not
        # run: scripts/setup installs the 64-bit Wine only.
        package = msi_path("x86")
        code = msi_properties(package)["ProductCode"]
        folder = os.path.join(self.drive_c, "Program Files (x86)", "Linkwright")
        self.assertEqual(self.msiexec("/i", package), 0)
        self.assertEqual(files_below(folder), MSI_FILES)
        self.assertEqual(self.registered_version(code, view="32"), VERSION)

        # Both architectures are one product to Windows Installer.
        newer, version, newer_code = self.newer_x64_package()
        self.assertEqual(self.msiexec("/i", newer), 0)
        self.assertFalse(os.path.exists(folder), files_below(folder))
        self.assertIsNone(self.registered_version(code, view="32"))
        self.assertEqual(self.registered_version(newer_code), version)

        self.assertEqual(self.msiexec("/x", newer), 0)
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "Program Files", "Linkwright")))
        self.assertIsNone(self.registered_version(newer_code))


class MessagesPointingToDocumentsTest(unittest.TestCase):
    """A message of the program that sends the user to a document names one
    every package holds, and the place it names is there."""

    def test_messages_name_documents_the_packages_hold(self):
        shipped = {os.path.basename(name) for name in DOCUMENTS} | {"README"}
        sources = [p for p in glob.glob(os.path.join(SOURCE_DIR, "src", "**", "*.cc"), recursive=True)
                   if not p.endswith("_test.cc")]
        named = set()
        for path in sources:
            for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', read(path, "r")):
                for name in re.findall(r"\b(README|[\w-]+\.md)\b", literal):
                    named.add(name)
                    self.assertIn(name, shipped, "%s names %s" % (os.path.relpath(path, SOURCE_DIR), name))
        self.assertTrue(named)  # the search itself still finds the messages

    def test_readme_holds_what_the_messages_send_the_user_for(self):
        readme = read(os.path.join(SOURCE_DIR, "README.md"), "r")
        # "0x80070005: see Troubleshooting in the README for this code"
        self.assertRegex(readme, r"(?m)^## Troubleshooting$")
        # "HotKey=Ctrl+F25 is not a hot key (see the README for the keys accepted)"
        for key in ("Ctrl", "Alt", "Shift", "F1", "F24", "PgUp", "PgDn", "Insert", "NumLock",
                    "ScrollLock", "Num0", "Num9", "Ctrl+0xBA"):
            self.assertIn("`%s`" % key, readme)


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    print("package checks: %d passed, %d failed, %d skipped"
          % (result.testsRun - failed - skipped, failed, skipped))
    sys.exit(1 if failed else 0)
