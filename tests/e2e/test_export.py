"""Export (/E FOLDER): the shortcuts a folder holds turned into a job file that
makes them again, and the round trips through it on the program under test."""

import os
import shutil
import struct

import lwtest
from lwtest import BANNER, console_lines, path_arg, ini_text


class ExportTest(lwtest.TempDirTestCase):

    def setUp(self):
        super().setUp()
        self.menu = os.path.join(self.dir, "menu")
        os.makedirs(os.path.join(self.menu, "tools"))

    def export(self, folder=None):
        result = lwtest.run_program(["/E", path_arg(folder or self.menu)], cwd=self.dir)
        return result.stdout, result.returncode

    def run_job(self, job):
        result = lwtest.run_program([path_arg(job)], cwd=self.dir)
        return console_lines(result.stdout), result.returncode

    def make_links(self):
        sections = [
            {"TargetFile": "C:\\Apps\\app.exe", "Arguments": "--profile default",
             "WorkingDirectory": "C:\\Apps", "Description": "The app", "IconFile": "C:\\Apps\\app.ico",
             "IconIndex": "2", "ShowWindow": "2", "HotKey": "Ctrl+Alt+F5",
             "ShortcutFile": path_arg(os.path.join(self.menu, "App.lnk"))},
            {"TargetFile": "C:\\Tools\\admin.exe", "RunAsAdmin": "1", "AppUserModelID": "Acme.Admin",
             "ShowWindow": "1", "ShortcutFile": path_arg(os.path.join(self.menu, "tools", "Admin.lnk"))},
            {"TargetFile": "https://intranet.example/", "IconFile": "C:\\icons.dll", "IconIndex": "4",
             "ShortcutFile": path_arg(os.path.join(self.menu, "Intranet.url"))},
        ]
        job = self.write("make.ini", ini_text({"NumberOfShortcuts": "3"}, sections))
        console, code = self.run_job(job)
        self.assertEqual(code, 0, console)

    def test_round_trips(self):
        self.make_links()
        # Named relative to the current folder: the job still names every
        # link by its full path.
        result = lwtest.run_program(["/E", "menu"], cwd=self.dir)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.replace(b"under menu,", b"under %s," % path_arg(self.menu).encode()),
                         self.export()[0])
        text, code = self.export()
        self.assertEqual(code, 0)
        self.assertFalse(text.startswith(b"\xef\xbb\xbf"))  # all ASCII: no byte order mark
        lines = console_lines(text)
        self.assertNotIn(BANNER[1], lines)
        self.assertIn("NumberOfShortcuts=3", lines)
        self.assertIn("DisableReplacements=1", lines)
        self.assertIn("HotKey=Ctrl+Alt+F5", lines)
        self.assertIn("ShortcutFile=" + path_arg(os.path.join(self.menu, "tools", "Admin.lnk")), lines)
        self.assertEqual(lines.count("ForceDir=1"), 3)

        # Run over the same links: every section is as the links are.
        job = os.path.join(self.dir, "exported.ini")
        with open(job, "wb") as f:
            f.write(text)
        console, code = self.run_job(job)
        self.assertEqual(code, 0, console)
        self.assertEqual(console[-1], lwtest.done_line(unchanged=3))

        # With the whole tree gone, the job makes it again, and it exports the same.
        shutil.rmtree(self.menu)
        console, code = self.run_job(job)
        self.assertEqual((console[-1], code), (lwtest.done_line(created=3), 0))
        self.assertEqual(self.export(), (text, 0))

    def test_unreadable_files_are_comments_and_exit_five(self):
        self.make_links()
        with open(os.path.join(self.menu, "broken.lnk"), "wb") as f:
            f.write(b"\x4c\x00\x00\x00 not really")
        with open(os.path.join(self.menu, "notes.txt"), "wb") as f:
            f.write(b"not a shortcut at all")
        text, code = self.export()
        self.assertEqual(code, 5)
        lines = console_lines(text)
        self.assertIn("; %s was not exported: it is not a readable shell link"
                      % path_arg(os.path.join(self.menu, "broken.lnk")), lines)
        self.assertIn("NumberOfShortcuts=3", lines)
        self.assertFalse([line for line in lines if "notes.txt" in line])

    def test_links_to_shell_objects_are_exported_by_class_and_items_below_them_are_named(self):
        self.make_links()
        # What Windows writes for a link to This PC: an ID list of one root
        # item (class 0x1F, sort index 0x50) holding the object's class, and
        # no path anywhere. TargetFile names it by its class id.
        this_pc = b"\x1f\x50" + bytes.fromhex("e04fd020ea3a6910a2d808002b30309d")
        header = (struct.pack("<I", 0x4C) + bytes.fromhex("0114020000000000c000000000000046")
                  + struct.pack("<II", 0x81, 0) + b"\0" * 32 + struct.pack("<I", 1) + b"\0" * 12)
        self.assertEqual(len(header), 0x4C)

        def link_file(name, items):
            id_list = b"".join(struct.pack("<H", len(item) + 2) + item for item in items) + b"\0\0"
            with open(os.path.join(self.menu, name), "wb") as f:
                f.write(header + struct.pack("<H", len(id_list)) + id_list + b"\0" * 4)

        link_file("This PC.lnk", [this_pc])
        # A device below This PC (a phone's item, no drive): no path, and no
        # root object either.
        link_file("Phone.lnk", [this_pc, b"\x2e\x00" + b"p" * 20])
        text, code = self.export()
        self.assertEqual(code, 5)
        lines = console_lines(text)
        self.assertIn("; %s was not exported: its target is an item of This PC (a device or a special folder), "
                      "not a file or folder, and TargetFile can only name a path"
                      % path_arg(os.path.join(self.menu, "Phone.lnk")), lines)
        self.assertIn("NumberOfShortcuts=4", lines)
        at = lines.index("ShortcutFile=" + path_arg(os.path.join(self.menu, "This PC.lnk")))
        self.assertEqual(lines[at - 3:at], ["TargetFile=::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
                                            "Action=Update", "ForceDir=1"])

    def test_missing_folder(self):
        missing = os.path.join(self.dir, "nothing here")
        result = lwtest.run_program(["/E", path_arg(missing)], cwd=self.dir)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(console_lines(result.stdout),
                         BANNER + ["", "Error - folder not found: " + path_arg(missing),
                                   "Use %s /? for help" % lwtest.program_name()])


if __name__ == "__main__":
    lwtest.main()
