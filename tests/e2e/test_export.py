"""Export (/E FOLDER): the shortcuts a folder holds turned into a job file that
makes them again, and the round trips through it on the program under test."""

import os
import shutil

import lwtest
from lwtest import BANNER, console_lines, path_arg


def ini_text(config, sections):
    out = ["[Config]"] + ["%s=%s" % kv for kv in config.items()]
    for n, keys in enumerate(sections, 1):
        out += ["", "[Shortcut%d]" % n] + ["%s=%s" % kv for kv in keys.items()]
    return "\r\n".join(out) + "\r\n"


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
        text, code = self.export()
        self.assertEqual(code, 0)
        self.assertFalse(text.startswith(b"\xef\xbb\xbf"))  # all ASCII: no byte order mark
        lines = console_lines(text)
        self.assertNotIn(BANNER[1], lines)
        self.assertIn("NumberOfShortcuts=3", lines)
        self.assertIn("DisableReplacements=1", lines)
        self.assertIn("HotKey=Ctrl+Alt+F5", lines)
        self.assertIn("ShortcutFile=" + path_arg(os.path.join(self.menu, "tools", "Admin.lnk")), lines)

        # Run over the same links: every section is as the links are.
        job = os.path.join(self.dir, "exported.ini")
        with open(job, "wb") as f:
            f.write(text)
        console, code = self.run_job(job)
        self.assertEqual(code, 0, console)
        self.assertEqual(console[-1], lwtest.done_line(unchanged=3))

        # Without the links, the job makes them again, and they export the same.
        shutil.rmtree(self.menu)
        os.makedirs(os.path.join(self.menu, "tools"))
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

    def test_missing_folder(self):
        missing = os.path.join(self.dir, "nothing here")
        result = lwtest.run_program(["/E", path_arg(missing)], cwd=self.dir)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(console_lines(result.stdout),
                         BANNER + ["", "Error - folder not found: " + path_arg(missing),
                                   "Use %s /? for help" % lwtest.program_name()])


if __name__ == "__main__":
    lwtest.main()
