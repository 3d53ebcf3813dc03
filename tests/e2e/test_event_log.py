"""The Windows event log's parts, on the Windows program under Wine: the
message table compiled into LWBUILD.EXE gives each event of
platform/event_log.h its text, as Event Viewer reads it (FormatMessage from
the program file, the event's strings put in), and docs/deployment.md lists
each; an event written through the program's event log part reaches
ReportEventW with its type, number and strings. Wine keeps no event log
(ReportEventW only traces its arguments, and nothing can read an event
back): its trace is what it can show. The MSI's registration of the source
is checked by tests/packaging/check_packages.py. The native build has no
event log: these tests skip there."""

import os
import re

import lwtest

# Each event's text with the strings "<1>", "<2>", "<3>" put in ("\n": a
# line break).
MESSAGES = {
    1000: "Linkwright ran the job file <1>.\\n<2>\\nExit code: <3>\\n",
    1001: "Linkwright, job file <1>: the section [<2>] failed: <3>\\n",
    1002: "Linkwright, job file <1>: <2> more sections failed than are written as events "
          "(at most <3> a run); the run's console and log name each one.\\n",
    1003: "Linkwright could not run the job file <1> as written: <2>\\n",
}


class EventLogTest(lwtest.TempDirTestCase):

    def setUp(self):
        super().setUp()
        if not lwtest.IS_WINDOWS:
            self.skipTest("the event log is Windows's")
        self.probe = lwtest.windows_tool("event_probe")
        lwtest.require_file(self, self.probe)
        lwtest.require_file(self, lwtest.PROGRAM)

    def test_message_table_gives_each_event_its_text(self):
        result = lwtest.run_exe(self.probe, ["messages", lwtest.winpath(lwtest.PROGRAM)])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout.decode("utf-8").splitlines(),
                         ["%d %s" % (number, text) for number, text in MESSAGES.items()])
        with open(os.path.join(lwtest.SOURCE_DIR, "docs", "deployment.md"), encoding="utf-8") as f:
            guide = f.read()
        for number in MESSAGES:
            with self.subTest(event=number):
                self.assertRegex(guide, r"(?m)^\| %d \|" % number)

    def test_written_event_reaches_report_event(self):
        strings = ["C:\\jobs\\apps.ini", "SHORTCUT2", "Access is denied."]
        # ReportEventW's event types, as its trace shows them.
        for number, level, event_type in ((1001, "error", 1), (1000, "information", 4), (1003, "warning", 2)):
            with self.subTest(event=number, level=level):
                result = lwtest.run_exe(self.probe, ["write", str(number), level] + strings,
                                        env={"LW_WINEDEBUG": "+eventlog"})
                self.assertEqual(result.stdout.decode().splitlines(), ["written"], result.stderr)
                trace = result.stderr.decode("utf-8", "replace")
                call = re.search(r"ReportEventW\s*\(([^)]*)\)", trace)
                self.assertIsNotNone(call, trace)
                arguments = [a.strip() for a in call.group(1).split(",")]
                self.assertEqual(int(arguments[1], 16), event_type, call.group(0))
                self.assertEqual(int(arguments[3], 16), number, call.group(0))
                self.assertEqual(int(arguments[5], 16), len(strings), call.group(0))
                for s in strings:
                    self.assertIn(s.replace("\\", "\\\\"), trace)


if __name__ == "__main__":
    lwtest.main()
