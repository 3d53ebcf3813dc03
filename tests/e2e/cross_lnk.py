"""Shell link files written by our own encoder, checked by independent readers.

Four proofs, one record table:
  1. lnkinfo (liblnk) parses every link that lnkwrite (the POSIX saver over our
     encoder) writes, and reports the same target, description, working
     folder, arguments and icon location. lnkinfo 20181227 prints wrong show
     command and hot key values, so those two come from the header bytes.
  2. The shell's own loader under Wine (lnk_load.exe: IPersistFile::Load, then
     IShellLinkA, and IShellLinkW for text outside the ANSI code page) reports
     every value that was encoded. Wine's loader always answers 1 for the show
     command, so that comes from the bytes too.
  3. Side by side: the same records saved through IShellLinkA under Wine
     (lnk_save.exe, the Windows build's link saver) and by our encoder read back
     the same through both readers, where Wine's writer follows the format;
     and the program's own tolerant reader (lnkdump --read) gives the same
     properties for both, which is what a comparison of an existing link with
     the one a job would write relies on.
  4. Internet shortcuts (.url): the file our encoder writes (the same bytes
     from both builds' savers) is read back by GetPrivateProfileStringA
     (ini_probe.exe) and by the shell's internet shortcut object under Wine
     (lnk_load.exe), and by our own reader.

Known departures of Wine, asserted as such so that a change shows up:
  - its loader ignores the network relative link: GetPath of a UNC link of
    ours is empty (Wine's own writer puts the UNC path into LocalBasePath);
  - its loader ignores the environment-variables block: a target made only of
    machine-dependent variables has no path for it;
  - its loader reads only the 8-bit LocalBasePath: characters outside the
    code page come back as "?" (the Unicode twin is there, lnkinfo shows it);
  - its writer does not expand %VARIABLES% (the path is made absolute against
    the current folder) and writes no environment block;
  - its writer counts the terminating NUL in StringData, and writes the
    strings it was given empty (the saver sets every property); lnkinfo shows
    the same strings either way, an empty one as "";
  - RunAsUser: its link object answers S_OK to SetFlags(0x2000) but does not
    save the flag, and its IShellLinkDataList::GetFlags after a load does not
    report the flag our file holds;
  - its link object's IPropertyStore accepts SetValue and Commit but keeps
    nothing (no property store block is saved), and GetValue answers E_NOTIMPL
    (0x80004001), so it cannot read System.AppUserModel.ID or PreventPinning
    back from our file; lnkinfo 20181227 checks the block's framing only.
  - its internet shortcut object reads the URL and the icon file from the
    [InternetShortcut] section only (the Windows-1252 form), not from the
    UTF-7 [InternetShortcut.W] one, and fills only the low 16 bits of the
    VT_I4 icon index.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lwtest  # noqa: E402

LNKINFO = "/usr/bin/lnkinfo"

# Each record: the link's fields (UTF-8 text, as the native build gets it) and
# what the readers must report.
#   path     the target lnkinfo reports (Local path, or Network path)
#   env      lnkinfo's "Environment variables location", when written
#   relative lnkinfo's "Relative path", when written
#   wine     what Wine's GetPath returns ("" when it has none; see above)
#   show     the header's show command
CASES = [
    dict(name="drive_all_fields",
         fields=dict(target="C:\\Program Files\\App\\app.exe", arguments="--profile default --verbose",
                     working_directory="C:\\Program Files\\App", description="App shortcut 1",
                     icon_path="C:\\Program Files\\App\\app.exe", icon_index=0, show_command=3, hotkey=0x0641),
         path="C:\\Program Files\\App\\app.exe", wine="C:\\Program Files\\App\\app.exe", show=3),
    dict(name="non_ascii",
         fields=dict(target="C:\\Données\\Überprüfung\\ファイル.exe", description="Ünïcödé ✓ テスト",
                     arguments='--name "Zoë"'),
         path="C:\\Données\\Überprüfung\\ファイル.exe", wine="C:\\Données\\Überprüfung\\????.exe", show=1),
    dict(name="unc",
         fields=dict(target="\\\\fileserver\\share\\dir\\file.txt", description="On the share"),
         path="\\\\FILESERVER\\SHARE\\dir\\file.txt", env="\\\\fileserver\\share\\dir\\file.txt", wine="", show=1),
    dict(name="unc_non_ascii",
         fields=dict(target="\\\\fileserver\\Geméinsam\\Résumé ✓.doc"),
         path="\\\\FILESERVER\\GEMéINSAM\\Résumé ✓.doc", env="\\\\fileserver\\Geméinsam\\Résumé ✓.doc",
         wine="", show=1),
    dict(name="standard_variable",
         fields=dict(target="%ProgramFiles%\\App\\app.exe", working_directory="%ProgramFiles%\\App"),
         path="C:\\Program Files\\App\\app.exe", env="%ProgramFiles%\\App\\app.exe",
         wine="C:\\Program Files\\App\\app.exe", show=1),
    dict(name="user_variable",
         fields=dict(target="%USERPROFILE%\\Desktop\\notes.txt"),
         path=None, env="%USERPROFILE%\\Desktop\\notes.txt", wine="", show=1),
    dict(name="icon_variable_minimised",
         fields=dict(target="C:\\Apps\\Viewer\\viewer.exe", icon_path="%SystemRoot%\\System32\\shell32.dll",
                     icon_index=3, show_command=2),
         path="C:\\Apps\\Viewer\\viewer.exe", wine="C:\\Apps\\Viewer\\viewer.exe", show=7),
    dict(name="folder",
         fields=dict(target="C:\\Data\\Reports\\", description="Reports"),
         path="C:\\Data\\Reports", wine="C:\\Data\\Reports", show=1),
    dict(name="hotkey_minimised",
         fields=dict(target="C:\\Tools\\admin.exe", show_command=7, hotkey=0x0370),
         path="C:\\Tools\\admin.exe", wine="C:\\Tools\\admin.exe", show=7),
    dict(name="long_arguments",
         fields=dict(target="C:\\Tools\\x.exe", arguments="-" * 1500),
         path="C:\\Tools\\x.exe", wine="C:\\Tools\\x.exe", show=1),
    dict(name="relative",
         fields=dict(target="app.exe", description="Beside the link"),
         path=None, relative="app.exe", wine="app.exe", show=1),
    dict(name="no_target",
         fields=dict(description="Nothing to start", arguments="/x"),
         path=None, wine="", show=1),
    dict(name="elevated_taskbar",
         fields=dict(target="C:\\Program Files\\Acme\\acme.exe", run_as_admin=1,
                     app_user_model_id="Acme.Console", prevent_pinning=1),
         path="C:\\Program Files\\Acme\\acme.exe", wine="C:\\Program Files\\Acme\\acme.exe", show=1),
    dict(name="taskbar_non_ascii",
         fields=dict(target="C:\\Tools\\t.exe", app_user_model_id="Acme.Инструмент.✓"),
         path="C:\\Tools\\t.exe", wine="C:\\Tools\\t.exe", show=1),
]

# Records whose text the ANSI interface carries, for the side-by-side check.
SIDE_BY_SIDE = ["drive_all_fields", "unc", "standard_variable", "icon_variable_minimised", "folder",
                "hotkey_minimised", "long_arguments", "relative", "elevated_taskbar"]

# The properties the program's reader gives (lnkdump --read), and those Wine's
# writer does not keep for a record (see above).
READ_FIELDS = ["target", "arguments", "working_directory", "description", "icon_path", "icon_index",
               "show_command", "hotkey", "run_as_admin", "app_user_model_id", "prevent_pinning"]
WINE_DROPS = {
    "standard_variable": {"target"},  # not expanded, made absolute against its current folder
    "relative": {"target"},           # made absolute against its current folder
    "elevated_taskbar": {"run_as_admin", "app_user_model_id", "prevent_pinning"},
}

# Internet shortcuts: the URL and icon given, what a reader of the first
# section gets (Windows-1252, "?" for the rest), and whether the UTF-7
# section is written.
URL_CASES = [
    dict(name="plain", url="https://intranet.example/", icon="", index=0, ansi_url="https://intranet.example/",
         wide=False),
    dict(name="icon", url="https://intranet.example/a?b=1&c=2", icon="C:\\Windows\\System32\\shell32.dll",
         index=13, ansi_url="https://intranet.example/a?b=1&c=2", wide=False),
    dict(name="western", url="https://bücher.example/café", icon="", index=0,
         ansi_url="https://bücher.example/café", wide=True),
    dict(name="cjk_cyrillic", url="https://例え.example/Ж+1", icon="C:\\Иконки\\x.ico", index=-2,
         ansi_url="https://??.example/?+1", wide=True),
    dict(name="blank_edges", url=" mailto:help@example.com ", icon="", index=0,
         ansi_url=" mailto:help@example.com ", wide=False),
]


def description_text(fields):
    lines = []
    for key in ("target", "arguments", "working_directory", "description", "icon_path", "app_user_model_id"):
        if fields.get(key):
            lines.append("%s: %s" % (key, fields[key]))
    for key in ("icon_index", "show_command", "hotkey", "run_as_admin", "prevent_pinning"):
        if key in fields:
            lines.append("%s: %d" % (key, fields[key]))
    return "\n".join(lines) + "\n"


def cp1252_lossy(text):
    return text.encode("cp1252", errors="replace").decode("cp1252")


def fits_cp1252(text):
    try:
        text.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def lnkinfo(path):
    """lnkinfo's "Link information" fields as a dict (first value of each key)."""
    out = subprocess.run([LNKINFO, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if out.returncode != 0:
        raise AssertionError("lnkinfo refused %s: %s" % (path, out.stderr.decode(errors="replace")))
    fields = {}
    for line in out.stdout.decode("utf-8").splitlines():
        if ": " in line and line.startswith("\t") and not line.startswith("\t\t"):
            key, value = line.split(": ", 1)
            fields.setdefault(key.strip(), value)
    return fields


def header(path):
    with open(path, "rb") as f:
        data = f.read(0x4C)
    flags, = struct.unpack_from("<I", data, 0x14)
    icon, show, hotkey = struct.unpack_from("<iIH", data, 0x38)
    return dict(flags=flags, icon_index=icon, show=show, hotkey=hotkey)


def parse_fields(text):
    """Blocks of "field: value" lines, a new block at each "file:" line."""
    blocks = []
    for line in text.splitlines():
        key, _, value = line.partition(": ")
        if key == "file":
            blocks.append({})
        blocks[-1][key] = value
    return blocks


class CrossLinkTest(lwtest.TempDirTestCase):

    @classmethod
    def setUpClass(cls):
        cls.lnkwrite = lwtest.native_tool("lnkwrite")
        cls.lnkdump = lwtest.native_tool("lnkdump")
        cls.load = lwtest.windows_tool("lnk_load")
        cls.save = lwtest.windows_tool("lnk_save")

    def setUp(self):
        super().setUp()
        for tool in (self.lnkwrite, self.lnkdump, LNKINFO):
            if not os.path.exists(tool):
                self.fail("missing program: " + tool)

    def require_wine(self):
        lwtest.require_file(self, self.load)
        lwtest.require_file(self, self.save)

    # --- helpers ---

    def write_ours(self, cases, extension=".lnk"):
        """Writes each case with lnkwrite; returns {name: path}."""
        args, paths = [], {}
        for case in cases:
            desc = os.path.join(self.dir, case["name"] + ".txt")
            with open(desc, "w", encoding="utf-8", newline="\n") as f:
                f.write(description_text(case["fields"]))
            paths[case["name"]] = os.path.join(self.dir, case["name"] + extension)
            args += [desc, paths[case["name"]]]
        out = lwtest.run_exe(self.lnkwrite, args)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return paths

    def write_wine(self, cases, extension=".lnk", unicode=False, folder_name="wine"):
        """Writes each case through the Windows build's saver under Wine, as in
        the run of an ANSI job file (the texts in Windows-1252) or, with
        `unicode`, of a Unicode one (the texts in UTF-8); returns {name: path}."""
        encoding = "utf-8" if unicode else "cp1252"
        folder = os.path.join(self.dir, folder_name)
        os.makedirs(folder, exist_ok=True)
        args, paths = ["--unicode"] if unicode else [], {}
        for case in cases:
            desc = os.path.join(folder, case["name"] + ".txt")
            with open(desc, "w", encoding=encoding, newline="\n") as f:
                f.write(description_text(case["fields"]))
            paths[case["name"]] = os.path.join(folder, case["name"] + extension)
            args += [lwtest.winpath(desc), lwtest.winpath(paths[case["name"]])]
        out = lwtest.run_exe(self.save, args)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return paths

    def wine_load(self, paths, wide=False):
        """What lnk_load.exe reports for each path, in order."""
        args = (["--wide"] if wide else []) + [lwtest.winpath(p) for p in paths]
        out = lwtest.run_exe(self.load, args)
        self.assertEqual(out.returncode, 0, out.stderr.decode(errors="replace"))
        blocks = parse_fields(out.stdout.decode("utf-8" if wide else "cp1252"))
        self.assertEqual(len(blocks), len(paths))
        for block in blocks:
            self.assertEqual(block["load"], "0x00000000", block)
        return blocks

    # --- 1. lnkinfo ---

    def test_lnkinfo_reads_every_link_we_write(self):
        paths = self.write_ours(CASES)
        for case in CASES:
            with self.subTest(case["name"]):
                fields, info = case["fields"], lnkinfo(paths[case["name"]])
                path = case["path"]
                if path is None:
                    self.assertNotIn("Local path", info)
                    self.assertNotIn("Network path", info)
                elif path.startswith("\\\\"):
                    self.assertEqual(info.get("Network path"), path)
                else:
                    self.assertEqual(info.get("Local path"), path)
                self.assertEqual(info.get("Environment variables location"), case.get("env"))
                self.assertEqual(info.get("Relative path"), case.get("relative"))
                self.assertEqual(info.get("Description"), fields.get("description"))
                self.assertEqual(info.get("Working directory"), fields.get("working_directory"))
                self.assertEqual(info.get("Command line arguments"), fields.get("arguments"))
                self.assertEqual(info.get("Icon location"), fields.get("icon_path"))
                self.assertEqual(int(info["Icon index"]), fields.get("icon_index", 0))
                head = header(paths[case["name"]])
                self.assertEqual(bool(head["flags"] & 0x2000), bool(fields.get("run_as_admin")))
                self.assertEqual(head["show"], case["show"])
                self.assertEqual(head["hotkey"], fields.get("hotkey", 0))
                self.assertEqual(head["icon_index"], fields.get("icon_index", 0))

    def test_lnkinfo_reads_the_golden_files(self):
        # Ours, and the Windows build's under Wine (tests/data/lnk/wine).
        folder = os.path.join(lwtest.SOURCE_DIR, "tests", "data", "lnk")
        names = sorted(n for n in os.listdir(folder) if n.endswith(".lnk"))
        names += sorted("wine/" + n for n in os.listdir(os.path.join(folder, "wine")) if n.endswith(".lnk"))
        self.assertGreaterEqual(len(names), 10)
        for name in names:
            with self.subTest(name):
                info = lnkinfo(os.path.join(folder, name))
                self.assertTrue(info.get("Local path") or info.get("Network path"), info)

    def test_lnkinfo_refuses_a_bad_extension_size(self):
        # The guard behind the size arithmetic: the first folder item's BEEF0004
        # extension made two bytes longer than written must be refused.
        with open(os.path.join(lwtest.SOURCE_DIR, "tests", "data", "lnk", "drive_all_fields.lnk"), "rb") as f:
            data = bytearray(f.read())
        item = 0x4C + 2 + 0x14 + 0x19
        ext = item + struct.unpack_from("<H", data, item + struct.unpack_from("<H", data, item)[0] - 2)[0]
        self.assertEqual(struct.unpack_from("<I", data, ext + 4)[0], 0xBEEF0004)
        data[ext] += 2
        path = os.path.join(self.dir, "bad.lnk")
        with open(path, "wb") as f:
            f.write(data)
        out = subprocess.run([LNKINFO, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertNotEqual(out.returncode, 0)
        self.assertIn(b"extension block size value out of bounds", out.stdout + out.stderr)

    # --- 2. the shell's loader under Wine ---

    def test_wine_loader_reports_what_we_encoded(self):
        self.require_wine()
        paths = self.write_ours(CASES)
        order = [paths[c["name"]] for c in CASES]
        ansi = self.wine_load(order)
        wide = self.wine_load(order, wide=True)
        for case, a, w in zip(CASES, ansi, wide):
            with self.subTest(case["name"]):
                fields = case["fields"]
                self.assertEqual(a["path"], case["wine"])
                self.assertEqual(w["path"], case["wine"])
                for key, field in (("arguments", "arguments"), ("working_directory", "working_directory"),
                                   ("description", "description"), ("icon_location", "icon_path")):
                    expected = fields.get(field, "")
                    self.assertEqual(w[key], expected, key)
                    self.assertEqual(a[key], cp1252_lossy(expected) if not fits_cp1252(expected) else expected, key)
                for got in (a, w):
                    self.assertEqual(int(got["icon_index"]), fields.get("icon_index", 0))
                    self.assertEqual(int(got["hotkey"], 16), fields.get("hotkey", 0))
                    self.assertEqual(got["show_command"], "1")  # Wine's loader: always 1
                    # Wine's loader keeps no RunAsUser flag and answers E_NOTIMPL for the
                    # property store's values, whatever the file holds.
                    self.assertEqual(got["data_flags_result"], "0x00000000")
                    self.assertEqual(int(got["data_flags"], 16) & 0x2000, 0)
                    self.assertEqual(got["property_store"], "0x00000000")
                    self.assertEqual(got["app_user_model_id_result"], "0x80004001")
                    self.assertEqual(got["prevent_pinning_result"], "0x80004001")

    # --- 3. side by side with IShellLinkA under Wine ---

    def test_side_by_side_with_the_shells_writer(self):
        self.require_wine()
        cases = [c for c in CASES if c["name"] in SIDE_BY_SIDE]
        ours = self.write_ours(cases)
        theirs = self.write_wine(cases)
        loaded_ours = self.wine_load([ours[c["name"]] for c in cases])
        loaded_theirs = self.wine_load([theirs[c["name"]] for c in cases])
        for case, o, t in zip(cases, loaded_ours, loaded_theirs):
            with self.subTest(case["name"]):
                name, fields = case["name"], case["fields"]
                # The loader gives back the same properties from either file.
                for key in ("arguments", "working_directory", "description", "icon_location", "icon_index",
                            "hotkey"):
                    self.assertEqual(o[key], t[key], key)
                info_o, info_t = lnkinfo(ours[name]), lnkinfo(theirs[name])
                for key in ("Description", "Working directory", "Command line arguments", "Icon location",
                            "Icon index"):
                    # Wine writes a string it was given empty; we leave it out.
                    self.assertEqual(info_o.get(key) or "", info_t.get(key) or "", key)
                head_o, head_t = header(ours[name]), header(theirs[name])
                self.assertEqual(head_o["hotkey"], head_t["hotkey"])
                self.assertEqual(head_o["icon_index"], head_t["icon_index"])
                if fields.get("show_command", 1) == 2:
                    # The shell stores SW_SHOWMINIMIZED as given; the format only has 7.
                    self.assertEqual((head_o["show"], head_t["show"]), (7, 2))
                else:
                    self.assertEqual(head_o["show"], head_t["show"])

                if name == "unc":
                    # Wine writes the UNC path as a local path and reads only that back.
                    self.assertEqual(t["path"], fields["target"])
                    self.assertEqual(o["path"], "")
                    self.assertEqual(info_o["Network path"].lower(), info_t["Local path"].lower())
                elif name == "standard_variable":
                    # Wine's writer does not expand the variable; ours writes the expansion
                    # beside the unexpanded text, which Windows expands when the link is used.
                    self.assertIn("%ProgramFiles%", t["path"])
                    self.assertEqual(o["path"], case["wine"])
                elif name == "relative":
                    # Wine makes the target absolute against its current folder.
                    self.assertTrue(t["path"].endswith("\\app.exe"), t["path"])
                    self.assertEqual(o["path"], "app.exe")
                else:
                    # A folder's path: Wine keeps the trailing "\" it was given.
                    self.assertEqual(o["path"], t["path"].rstrip("\\"))
                    self.assertEqual(info_o.get("Local path"), info_t.get("Local path").rstrip("\\"))
                    # Same target structures: ID list, LinkInfo and strings (Wine adds no
                    # environment block for these), the same items down to the long names.
                    strings = 0x04 | 0x10 | 0x20 | 0x40  # name, working folder, arguments, icon
                    ignored = strings
                    if "%" in fields.get("icon_path", ""):
                        # The icon-environment block, which Wine's writer never writes.
                        self.assertTrue(head_o["flags"] & 0x4000)
                        self.assertFalse(head_t["flags"] & 0x4000)
                        ignored |= 0x4000
                    if fields.get("run_as_admin"):
                        # RunAsUser, which Wine's link object does not save.
                        self.assertTrue(head_o["flags"] & 0x2000)
                        self.assertFalse(head_t["flags"] & 0x2000)
                        ignored |= 0x2000
                    self.assertEqual(head_o["flags"] & ~ignored, head_t["flags"] & ~ignored)
                    self.assertEqual(head_o["flags"] & head_t["flags"] & strings, head_o["flags"] & strings)
                    self.assertEqual(self.idlist(ours[name]), self.idlist(theirs[name]))

    def read(self, path):
        """The program's own reading of a link (lnkdump --read) as a dict."""
        out = lwtest.run_exe(self.lnkdump, ["--read", path])
        self.assertEqual(out.returncode, 0, out.stderr)
        return dict(line.split(": ", 1) for line in out.stdout.decode("utf-8").splitlines())

    def test_our_reader_gives_the_same_properties_for_the_shells_links(self):
        # The comparison that decides whether an existing link is already what
        # a job would write reads both through our reader: a link the Windows
        # build saved under Wine and the one our encoder wrote for the same
        # record must read the same, but for what Wine does not keep.
        self.require_wine()
        cases = [c for c in CASES if c["name"] in SIDE_BY_SIDE]
        ours = self.write_ours(cases)
        theirs = self.write_wine(cases)
        for case in cases:
            with self.subTest(case["name"]):
                o, t = self.read(ours[case["name"]]), self.read(theirs[case["name"]])
                drops = WINE_DROPS.get(case["name"], set())
                for key in READ_FIELDS:
                    if key not in drops:
                        self.assertEqual(o[key], t[key], key)
                fields = case["fields"]
                self.assertEqual(o["run_as_admin"], str(fields.get("run_as_admin", 0)))
                self.assertEqual(o["app_user_model_id"], fields.get("app_user_model_id", ""))
                self.assertEqual(o["prevent_pinning"], str(fields.get("prevent_pinning", 0)))
                for key in drops & {"run_as_admin", "prevent_pinning"}:
                    self.assertEqual(t[key], "0", key)
                if "app_user_model_id" in drops:
                    self.assertEqual(t["app_user_model_id"], "")

    # --- 4. internet shortcuts ---

    def url_fields(self, case):
        fields = dict(target=case["url"])
        if case["icon"]:
            fields.update(icon_path=case["icon"], icon_index=case["index"])
        return fields

    def test_internet_shortcuts_read_back_through_the_profile_functions_and_the_shell(self):
        self.require_wine()
        probe = lwtest.windows_tool("ini_probe")
        lwtest.require_file(self, probe)
        cases = [dict(name=c["name"], fields=self.url_fields(c)) for c in URL_CASES]
        ours = self.write_ours(cases, extension=".url")
        # The Windows build's saver writes the same bytes in a Unicode run and,
        # for the texts its code page holds, in an ANSI run.
        theirs = self.write_wine(cases, extension=".url", unicode=True)
        ansi_cases = [c for c in cases if c["name"] != "cjk_cyrillic"]
        theirs_ansi = self.write_wine(ansi_cases, extension=".url", folder_name="wine-ansi")
        for case in URL_CASES:
            with open(ours[case["name"]], "rb") as f:
                data = f.read()
            with open(theirs[case["name"]], "rb") as f:
                self.assertEqual(f.read(), data, case["name"])
            if case["name"] in theirs_ansi:
                with open(theirs_ansi[case["name"]], "rb") as f:
                    self.assertEqual(f.read(), data, case["name"] + " (ANSI run)")
            self.assertEqual(b"[InternetShortcut.W]" in data, case["wide"], case["name"])
            self.assertTrue(all(line.endswith(b"\r") for line in data.split(b"\n")[:-1]), case["name"])
            self.assertTrue(data.endswith(b"\r\n"))

        # GetPrivateProfileStringA: the first section, in Windows-1252.
        def hexed(text):
            return text.encode("cp1252").hex() or "-"
        queries = []
        for case in URL_CASES:
            queries.append("F " + hexed(lwtest.winpath(ours[case["name"]])))
            for key in ("URL", "IconFile", "IconIndex"):
                queries.append("Q %s %s" % (hexed("InternetShortcut"), hexed(key)))
        query_file = os.path.join(self.dir, "queries.txt")
        with open(query_file, "w", newline="\n") as f:
            f.write("\n".join(queries) + "\n")
        out = lwtest.run_exe(probe, [lwtest.winpath(query_file)])
        self.assertEqual(out.returncode, 0, out.stderr)
        answers = [line.split(" ", 1)[1] for line in out.stdout.decode().splitlines()]
        self.assertEqual(len(answers), 3 * len(URL_CASES))
        for k, case in enumerate(URL_CASES):
            url, icon, index = (bytes.fromhex(a).decode("cp1252") if a != "-" else "" for a in answers[3 * k:3 * k + 3])
            with self.subTest(case["name"]):
                self.assertEqual(url, case["ansi_url"])
                self.assertEqual(icon, cp1252_lossy(case["icon"]))
                self.assertEqual(index, str(case["index"]) if case["icon"] else "")

        # The shell's internet shortcut object: the same first section.
        loaded = self.wine_load([ours[c["name"]] for c in URL_CASES], wide=True)
        for case, got in zip(URL_CASES, loaded):
            with self.subTest(case["name"]):
                self.assertEqual(got["url_result"], "0x00000000")
                self.assertEqual(got["url"], case["ansi_url"])
                if case["icon"]:
                    self.assertEqual(got["icon_file"], cp1252_lossy(case["icon"]))
                    low = int(got["icon_index"]) & 0xFFFF
                    self.assertEqual(low - 0x10000 if low >= 0x8000 else low, case["index"])

        # Our own reader: every character, from the UTF-7 section where it is there.
        for case in URL_CASES:
            with self.subTest(case["name"]):
                got = self.read(ours[case["name"]])
                self.assertEqual(got["target"], case["url"])
                self.assertEqual(got["icon_path"], case["icon"])
                self.assertEqual(int(got["icon_index"]), case["index"])

    def idlist(self, path):
        """The ID list as our reader sees it: path and item names, not the volume item's class."""
        out = lwtest.run_exe(self.lnkdump, [path])
        self.assertEqual(out.returncode, 0, out.stderr)
        lines = out.stdout.decode("utf-8").splitlines()
        items = [line.split(" ", 3)[-1] for line in lines if line.startswith("idlist_item: ")]
        paths = [line for line in lines if line.startswith("idlist_path: ")]
        return items, paths


if __name__ == "__main__":
    lwtest.main()
