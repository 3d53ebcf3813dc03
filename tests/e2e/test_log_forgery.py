"""Text that a job file or the user's environment controls cannot forge run
log lines or records: a value holding line breaks (through %VAR%) and the
CMTrace record's own markers (in the job text and in the environment) end up
inside the one line, and the one record, of the message that quotes them,
shown escaped; the log has exactly the lines and records of the same job run
with harmless values."""

import os
import re

import lwtest
from lwtest import crlf_lines, path_arg, ini_text

LOG_LINE = re.compile(r"^\d{1,2}/\d{1,2}/\d{4}(?: \d{1,2}:\d{2}:\d{2} [AP]M)?  (.*)$")
RECORD = re.compile(
    r'^<!\[LOG\[(.*?)\]LOG\]!><time="[^"]*" date="[^"]*" component="Linkwright" context="" '
    r'type="([123])" thread="\d+" file="">$')

TARGET = "C:\\Windows\\notepad.exe"

# A forged closing of the message, a record of information after it, and the
# start of another.
FORGED_RECORD = ('x]LOG]!><time="10:00:00.000+000" date="01-01-2027" component="Linkwright" '
                 'context="" type="1" thread="1" file=""><![LOG[   - Created shortcut [SHORTCUT1]')
# Line breaks and a stamped line of the plain log after them.
FORGED_LINES = "x\r\n1/1/2027 10:00:00 AM  ==> all fine\r\n<![LOG[ok]LOG]!>\n"


class LogForgeryTest(lwtest.TempDirTestCase):

    def run_job(self, log_format, shortcut_name, forge):
        """One section whose link (in a folder that is not there, so that the
        write fails and its path is logged with an error) is named from the
        job text and from %LWFORGE%; returns the log's bytes."""
        log = os.path.join(self.dir, "%s-%d.log" % (log_format or "plain", len(os.listdir(self.dir))))
        cfg = {"NumberOfShortcuts": "1", "KeepLog": "1", "LogFile": path_arg(log),
               "DisableReplacements": "0"}
        if log_format:
            cfg["LogFormat"] = log_format
        link = path_arg(os.path.join(self.dir, "missing")) + ("\\%s%%LWFORGE%%.lnk" % shortcut_name)
        job = self.write("job.ini", ini_text(cfg, [{"TargetFile": TARGET, "ShortcutFile": link}]))
        result = lwtest.run_program([path_arg(job)], cwd=self.dir, env={"LWFORGE": forge})
        self.assertEqual(result.returncode, 5, result.stdout)
        with open(log, "rb") as f:
            return f.read()

    def test_a_plain_log_keeps_one_line_per_message(self):
        usual = crlf_lines(self.run_job("", "link", "harmless"))
        forged = crlf_lines(self.run_job("", FORGED_RECORD, FORGED_LINES))
        for line in forged:
            self.assertRegex(line, LOG_LINE)
        self.assertEqual(len(forged), len(usual), forged)
        text = "\n".join(forged)
        self.assertIn("x<CR><LF>1/1/2027 10:00:00 AM  ==> all fine<CR><LF>", text)
        self.assertNotIn("all fine", "\n".join(l for l in forged if "<CR><LF>" not in l))
        # The plain log has no record markers to neutralise: the text stays.
        self.assertIn(FORGED_RECORD, text)

    def test_a_cmtrace_log_keeps_one_record_per_event(self):
        usual = crlf_lines(self.run_job("CMTrace", "link", "harmless"))
        forged = crlf_lines(self.run_job("CMTrace", FORGED_RECORD, FORGED_LINES))
        records = []
        for line in forged:
            m = RECORD.match(line)
            self.assertIsNotNone(m, "not one record: %r" % line)
            records.append(m)
        self.assertEqual(len(forged), len(usual), forged)
        # The failed section is one error record; no record of information
        # claims a link was made.
        section = [m for m in records if "[SHORTCUT1]" in m.group(1)]
        self.assertEqual(len(section), 1, forged)
        self.assertEqual(section[0].group(2), "3")
        message = section[0].group(1)
        self.assertIn('x]LOG]!&gt;<time="10:00:00.000+000"', message)
        self.assertIn('&lt;![LOG[   - Created shortcut [SHORTCUT1]', message)
        self.assertIn("x<CR><LF>1/1/2027 10:00:00 AM  ==> all fine<CR><LF>&lt;![LOG[ok]LOG]!&gt;<LF>", message)
        self.assertEqual([m.group(2) for m in records], [RECORD.match(l).group(2) for l in usual])


if __name__ == "__main__":
    lwtest.main()
