"""Checks the packages that scripts/package made under build/packages: the
Debian package installs into a scratch root (dpkg -x) and its lwbuild runs
from there; the Windows ZIP holds both programs, each with its version
resource and manifest; the two MSIs' tables (msiinfo) and files (msiextract)
are what a per-machine install of this version needs, and under Wine, in a
private prefix, the x64 one installs (its program and the event source it
registers, read back from the registry), its program runs, a newer version
replaces it and the uninstall removes every file and the source. Every
package holds the documents, and their links lead to documents the package
holds. The times
written in the packages are the commit's, SHA256SUMS holds every package
file's hash, the bill of materials passes CycloneDX's schema and names what
the programs are made of. Without LW_SIGNING_CA the programs and MSIs carry
no signature; with it (a CA's certificate, PEM), each verifies against that
CA (osslsigncode) and a copy with one byte changed does not.
Run by scripts/test after scripts/package: python3 tests/packaging/check_packages.py
(LW_PACKAGES names another folder of packages, LW_SIGNING_CA the CA).
"""

import glob
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGES = os.environ.get("LW_PACKAGES") or os.path.join(SOURCE_DIR, "build", "packages")
SIGNING_CA = os.environ.get("LW_SIGNING_CA")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
import pe_resources  # noqa: E402


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(Linkwright\s+VERSION\s+([0-9.]+)", f.read()).group(1)


VERSION = project_version()


def source_date_epoch():
    """The time scripts/package writes into the packages: the commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout)


EPOCH = source_date_epoch()

# The documents every package holds, by their place below the package's top
# (the .deb names the licence "copyright", as Debian does).
DOCUMENTS = ["LICENSE", "README.md", "docs/deployment.md", "docs/job-files.md", "docs/json-report.md",
             "docs/json-report.schema.json",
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


def licence_in_copyright(text):
    """The Expat licence text of a machine-readable Debian copyright file's
    "Files: *" paragraph, unfolded; None when the file is not one."""
    if not text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
        return None
    for paragraph in text.split("\n\n"):
        if re.search(r"(?m)^Files: \*$", paragraph) and re.search(r"(?m)^Copyright: \S", paragraph):
            match = re.search(r"(?ms)^License: Expat\n((?: .*\n?)+)", paragraph)
            if match:
                lines = [line[1:] for line in match.group(1).rstrip("\n").split("\n")]
                return "\n".join("" if line == "." else line for line in lines) + "\n"
    return None


def check_documents(test, top, names=None):
    """The documents below `top` are the source's, byte for byte (the licence
    as a Debian copyright file holds its text), and every relative link in the
    Markdown ones leads to a file below `top` (or to a document of the source
    tree the packages leave out)."""
    names = names or {name: name for name in DOCUMENTS}
    for name, packaged in names.items():
        with test.subTest(document=name):
            source = read(os.path.join(SOURCE_DIR, name))
            if packaged == "copyright":
                permission = source.decode()[source.decode().index("Permission is hereby granted"):]
                test.assertEqual(licence_in_copyright(read(os.path.join(top, packaged), "r")), permission)
            else:
                test.assertEqual(read(os.path.join(top, packaged)), source)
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
        names["LICENSE"] = "copyright"   # the licence as a machine-readable Debian copyright file
        check_documents(self, doc, names)
        # The manual page sends the reader to files of this package.
        for path in set(re.findall(rb"/usr/share/doc/lwbuild/[\w./-]*\w", page)):
            with self.subTest(named_in_manual_page=path):
                self.assertTrue(os.path.exists(os.path.join(self.root, path.decode().lstrip("/"))), path)

    def test_changelog_names_this_version(self):
        # Compressed as Debian's policy asks (gzip -9n: no name, no time),
        # and its newest entry is the packaged version.
        path = os.path.join(self.root, "usr/share/doc/lwbuild/changelog.gz")
        data = read(path)
        self.assertEqual(data[3] & 0x08, 0, "the gzip header holds a file name")
        self.assertEqual(data[4:8], bytes(4), "the gzip header holds a time")
        newest = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Version"], input=gzip.decompress(data),
                                check=True, stdout=subprocess.PIPE).stdout.decode().strip()
        self.assertEqual(newest, self.field("Version"))

    def test_times_are_the_commits(self):
        # The ar members and every file of data.tar carry the commit's time.
        members = subprocess.run(["ar", "tv", self.deb], check=True, stdout=subprocess.PIPE,
                                 text=True, env=dict(os.environ, TZ="UTC")).stdout
        stamp = time.strftime("%b %e %H:%M %Y", time.gmtime(EPOCH))
        self.assertEqual(members.count(stamp), 3, members)
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], check=True, stdout=subprocess.PIPE).stdout
        with tarfile.open(fileobj=__import__("io").BytesIO(data)) as tar:
            for member in tar.getmembers():
                with self.subTest(member=member.name):
                    self.assertEqual(member.mtime, EPOCH)
                    self.assertEqual((member.uid, member.gid), (0, 0))
                    self.assertEqual(member.mode & 0o022, 0)
                    self.assertEqual(member.mode & 0o444, 0o444)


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
                # The link time stamp is the commit's (strip sets it from
                # SOURCE_DATE_EPOCH), not the time of the build.
                self.assertEqual(int.from_bytes(data[pe + 8:pe + 12], "little"), EPOCH)

    def test_members_carry_the_commits_time_in_name_order(self):
        infos = self.zip.infolist()
        self.assertEqual([i.filename for i in infos], sorted(i.filename for i in infos))
        # DOS times count seconds in twos.
        stamp = time.gmtime(EPOCH - EPOCH % 2)[:6]
        for info in infos:
            with self.subTest(member=info.filename):
                self.assertEqual(info.date_time, stamp)
                self.assertEqual(info.external_attr >> 16, 0o100644)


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
                # The same program as in the ZIP, byte for byte (stripped and
                # signed once, for both).
                with zipfile.ZipFile(os.path.join(PACKAGES, "Linkwright-%s-windows.zip" % VERSION)) as z:
                    zipped = z.read("Linkwright-%s-windows/%s/LWBUILD.EXE" % (VERSION, arch))
                self.assertEqual(read(os.path.join(top, "LWBUILD.EXE")), zipped)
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

    def test_summary_times_and_package_code_come_from_the_content(self):
        codes = set()
        for arch in PROGRAM_FILES:
            with self.subTest(arch=arch):
                path = msi_path(arch)
                summary = subprocess.run(["msiinfo", "suminfo", path], check=True, stdout=subprocess.PIPE,
                                         text=True, env=dict(os.environ, TZ="UTC")).stdout
                stamp = time.asctime(time.gmtime(EPOCH))
                self.assertIn("Created: %s\n" % stamp, summary)
                self.assertIn("Last saved: %s\n" % stamp, summary)
                code = re.search(r"Revision number \(UUID\): (\S+)", summary).group(1)
                expected = subprocess.run([MAKE_MSI, "--package-code", path], check=True,
                                          stdout=subprocess.PIPE, text=True).stdout.strip()
                self.assertEqual(code, expected)
                codes.add(code)
        self.assertEqual(len(codes), 2)

    def test_registers_the_event_source(self):
        for arch in PROGRAM_FILES:
            with self.subTest(arch=arch):
                rows = msi_table(msi_path(arch), "Registry")
                values = {r["Name"]: r["Value"] for r in rows}
                self.assertEqual({r["Root"] for r in rows}, {"2"})   # HKEY_LOCAL_MACHINE
                self.assertEqual({r["Key"].rstrip("\\") for r in rows}, {EVENT_SOURCE_KEY[len("HKLM\\"):]})
                self.assertEqual(values, {"EventMessageFile": "[#LWBUILD.EXE]", "TypesSupported": "#7"})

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
# The Application log's event source the MSIs register.
EVENT_SOURCE_KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Linkwright"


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

    def event_source(self):
        """The registered event source's values as `reg query` shows them
        ({name: (type, data)}), None when its key is not there."""
        result = self.wine("reg", "query", EVENT_SOURCE_KEY, "/reg:64")
        if result.returncode != 0:
            return None
        return {name.decode(): (kind.decode(), data.decode().strip())
                for name, kind, data in re.findall(rb"(?m)^\s+(\w+)\s+(REG_\w+)\s+(.*)$", result.stdout)}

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
        # The event source, its messages in the installed program.
        self.assertEqual(self.event_source(), {
            "EventMessageFile": ("REG_SZ", "C:\\Program Files\\Linkwright\\LWBUILD.EXE"),
            "TypesSupported": ("REG_DWORD", "0x7")})

        # A newer version replaces it whole: one product listed, its files there.
        newer, version, newer_code = self.newer_x64_package()
        self.assertNotEqual(newer_code, code)
        self.assertEqual(self.msiexec("/i", newer), 0)
        self.assertIsNone(self.registered_version(code))
        self.assertEqual(self.registered_version(newer_code), version)
        self.assertEqual(files_below(folder), MSI_FILES)
        self.assertIsNotNone(self.event_source())

        # The older package does not go back over it.
        self.assertNotEqual(self.msiexec("/i", package), 0)
        self.assertIsNone(self.registered_version(code))
        self.assertEqual(self.registered_version(newer_code), version)

        self.assertEqual(self.msiexec("/x", newer), 0)
        self.assertFalse(os.path.exists(folder), files_below(folder))
        self.assertIsNone(self.registered_version(newer_code))
        self.assertIsNone(self.event_source())   # the key goes with its values

    def test_x86_installs_and_a_newer_x64_replaces_it(self):
        # Into the 32-bit Program Files of a 64-bit system. Its program is not
        # run: scripts/setup installs the 64-bit Wine only.
        package = msi_path("x86")
        code = msi_properties(package)["ProductCode"]
        folder = os.path.join(self.drive_c, "Program Files (x86)", "Linkwright")
        self.assertEqual(self.msiexec("/i", package), 0)
        self.assertEqual(files_below(folder), MSI_FILES)
        self.assertEqual(self.registered_version(code, view="32"), VERSION)
        # The SYSTEM hive has one view: the 32-bit package's source is the
        # same key, naming the 32-bit program.
        self.assertEqual(self.event_source()["EventMessageFile"],
                         ("REG_SZ", "C:\\Program Files (x86)\\Linkwright\\LWBUILD.EXE"))

        # Both architectures are one product to Windows Installer.
        newer, version, newer_code = self.newer_x64_package()
        self.assertEqual(self.msiexec("/i", newer), 0)
        self.assertFalse(os.path.exists(folder), files_below(folder))
        self.assertIsNone(self.registered_version(code, view="32"))
        self.assertEqual(self.registered_version(newer_code), version)
        self.assertEqual(self.event_source()["EventMessageFile"],
                         ("REG_SZ", "C:\\Program Files\\Linkwright\\LWBUILD.EXE"))

        self.assertEqual(self.msiexec("/x", newer), 0)
        self.assertIsNone(self.event_source())
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "Program Files", "Linkwright")))
        self.assertIsNone(self.registered_version(newer_code))


def zipped_program(arch, folder):
    """The ZIP's LWBUILD.EXE of one architecture, extracted below `folder`."""
    with zipfile.ZipFile(os.path.join(PACKAGES, "Linkwright-%s-windows.zip" % VERSION)) as z:
        return z.extract("Linkwright-%s-windows/%s/LWBUILD.EXE" % (VERSION, arch), folder)


def deb_program(folder):
    """The .deb's /usr/bin/lwbuild, extracted into `folder`."""
    deb = glob.glob(os.path.join(PACKAGES, "lwbuild_%s_*.deb" % VERSION))[0]
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True, stdout=subprocess.PIPE).stdout
    path = os.path.join(folder, "lwbuild")
    with tarfile.open(fileobj=__import__("io").BytesIO(data)) as tar, open(path, "wb") as f:
        f.write(tar.extractfile("./usr/bin/lwbuild").read())
    return path


def sha256(path):
    return hashlib.sha256(read(path)).hexdigest()


class ChecksumsTest(unittest.TestCase):

    def test_sha256sums_lists_every_package_file(self):
        listed = [line.split(None, 1)[1].strip()
                  for line in read(os.path.join(PACKAGES, "SHA256SUMS"), "r").splitlines()]
        files = sorted(n for n in os.listdir(PACKAGES) if n != "SHA256SUMS")
        self.assertEqual(listed, files)
        # sha256sum itself reads the list back, as an administrator would.
        result = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=PACKAGES,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


# CycloneDX's schema files, as its JavaScript library ships them (scripts/test
# installs it with npm into build/tools).
CYCLONEDX_SCHEMAS = os.environ.get("LW_CYCLONEDX_SCHEMAS") or os.path.join(
    SOURCE_DIR, "build", "tools", "node_modules", "@cyclonedx", "cyclonedx-library", "res", "schema")
VALIDATE_CYCLONEDX = os.path.join(SOURCE_DIR, "tests", "packaging", "validate_cyclonedx.py")


def dpkg_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], check=True,
                          stdout=subprocess.PIPE, text=True).stdout


class BillOfMaterialsTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.path = os.path.join(PACKAGES, "Linkwright-%s.cdx.json" % VERSION)
        cls.bom = json.loads(read(cls.path, "r"))
        cls.scratch = tempfile.mkdtemp(prefix="lw-sbom-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, True)

    def validate(self, path):
        if not os.path.isdir(CYCLONEDX_SCHEMAS):
            self.fail("CycloneDX's schema files are not in %s: npm install --prefix build/tools "
                      "@cyclonedx/cyclonedx-library (scripts/test does)" % CYCLONEDX_SCHEMAS)
        # Debian's python3 has python3-jsonschema.
        return subprocess.run(["/usr/bin/python3", VALIDATE_CYCLONEDX, CYCLONEDX_SCHEMAS, path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def test_conforms_to_cyclonedx_schema(self):
        result = self.validate(self.path)
        self.assertEqual(result.returncode, 0, result.stdout)
        # The schema's own neighbours are read too: a licence id SPDX does
        # not know is refused through them.
        broken = json.loads(json.dumps(self.bom))
        library = next(c for c in broken["components"] if c["type"] == "library")
        library["licenses"] = [{"license": {"id": "Not-A-Licence"}}]
        path = os.path.join(self.scratch, "broken.cdx.json")
        with open(path, "w") as f:
            json.dump(broken, f)
        self.assertNotEqual(self.validate(path).returncode, 0)

    def test_programs_are_the_shipped_files(self):
        programs = {c["name"]: c for c in self.bom["components"] if c["type"] == "application"}
        shipped = {"LWBUILD.EXE (Windows x86_64)": zipped_program("x64", self.scratch),
                   "LWBUILD.EXE (Windows i686)": zipped_program("x86", self.scratch),
                   "lwbuild (Linux x86_64)": deb_program(self.scratch)}
        self.assertEqual(sorted(programs), sorted(shipped))
        for name, path in shipped.items():
            with self.subTest(program=name):
                self.assertEqual(programs[name]["version"], VERSION)
                self.assertEqual(programs[name]["hashes"], [{"alg": "SHA-256", "content": sha256(path)}])

    def test_each_program_names_its_libraries_with_the_installed_versions(self):
        components = {c["bom-ref"]: c for c in self.bom["components"]}
        by_program = {components[d["ref"]]["name"]: [components[r] for r in d["dependsOn"]]
                      for d in self.bom["dependencies"] if d["ref"] in components}
        # What each program must be seen to hold or load; the rest (import
        # libraries, the C library's start files...) comes along.
        expected = {
            "LWBUILD.EXE (Windows x86_64)": {"mingw-w64-x86-64-dev": "static",
                                             "g++-mingw-w64-x86-64-posix": "static",
                                             "nlohmann-json3-dev": "static"},
            "LWBUILD.EXE (Windows i686)": {"mingw-w64-i686-dev": "static",
                                           "g++-mingw-w64-i686-posix": "static",
                                           "nlohmann-json3-dev": "static"},
            "lwbuild (Linux x86_64)": {"libstdc++6": "dynamic", "libc6": "dynamic", "libxml2": "dynamic",
                                       "nlohmann-json3-dev": "static", "libcups2": "loaded at run time"},
        }
        for program, wanted in expected.items():
            libraries = {c["name"]: c for c in by_program[program]}
            for package, linkage in wanted.items():
                with self.subTest(program=program, package=package):
                    self.assertIn(package, libraries)
                    component = libraries[package]
                    self.assertEqual(component["version"], dpkg_version(package))
                    self.assertTrue(component["licenses"])
                    self.assertIn({"name": "linkwright:linkage", "value": "%s: %s" % (program, linkage)},
                                  component["properties"])
        # The build's own libraries are the program, not components of it.
        names = {c["name"] for c in self.bom["components"]}
        self.assertFalse({n for n in names if n.startswith("liblw")}, names)


def pe_certificate_table(path):
    """(offset, size) of a PE file's certificate table (its Authenticode signature)."""
    data = read(path)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    magic = int.from_bytes(data[pe + 24:pe + 26], "little")
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    return struct.unpack_from("<II", data, directories + 4 * 8)


class SignatureTest(unittest.TestCase):
    """With LW_SIGNING_CA, every program and MSI is signed and verifies
    against that CA, and a copy with one byte changed does not; without it,
    none is signed."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="lw-signatures-")
        cls.files = {"x64/LWBUILD.EXE": zipped_program("x64", cls.scratch),
                     "x86/LWBUILD.EXE": zipped_program("x86", cls.scratch),
                     "x64 MSI": msi_path("x64"), "x86 MSI": msi_path("x86")}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, True)

    def verify(self, path):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNING_CA, "-in", path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def test_signed_files_verify_and_changed_ones_do_not(self):
        if not SIGNING_CA:
            self.skipTest("no LW_SIGNING_CA: these packages are unsigned (tests/packaging/reproduce signs)")
        for name, path in self.files.items():
            with self.subTest(file=name):
                result = self.verify(path)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn("Signature verification: ok", result.stdout)
                if os.environ.get("LW_SIGNED_BY"):
                    self.assertIn("Subject: /CN=%s/" % os.environ["LW_SIGNED_BY"], result.stdout)
                # One byte in the middle of the signed content.
                data = bytearray(read(path))
                data[len(data) // 3] ^= 0x01
                changed = os.path.join(self.scratch, "changed-" + os.path.basename(path))
                with open(changed, "wb") as f:
                    f.write(data)
                result = self.verify(changed)
                self.assertNotEqual(result.returncode, 0, result.stdout)

    def test_unsigned_without_a_certificate(self):
        if SIGNING_CA:
            self.skipTest("LW_SIGNING_CA given: these packages are signed")
        for arch in ("x64", "x86"):
            with self.subTest(program=arch):
                self.assertEqual(pe_certificate_table(self.files[arch + "/LWBUILD.EXE"]), (0, 0))
            with self.subTest(msi=arch):
                streams = subprocess.run(["msiinfo", "streams", msi_path(arch)], check=True,
                                         stdout=subprocess.PIPE, text=True).stdout.split()
                self.assertNotIn("\x05DigitalSignature", streams)
                self.assertIn("linkwright.cab", streams)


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
