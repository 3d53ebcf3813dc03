"""Eight runs at once, each with 500 sections, all logging to one file and
writing into one folder tree (shared folders made with ForceDir by whichever
run comes first): every line of every run is in the log exactly once and
whole, every shortcut exists and parses, and no run reports an error."""

import collections
import os
import re
import subprocess
import time

import lwtest
from lwtest import BANNER, console_lines, crlf_lines

RUNS = 8
SECTIONS = 500
SHARED_FOLDERS = 10
LOG_LINE = re.compile(r"^\d{1,2}/\d{1,2}/\d{4}(?: \d{1,2}:\d{2}:\d{2} [AP]M)?  (.*)$")


class ConcurrentRunsTest(lwtest.TempDirTestCase):

    def test_eight_runs_share_one_log_and_one_tree(self):
        if lwtest.IS_WINDOWS:
            self.skipTest("concurrent runs are measured on the native build")
        log = os.path.join(self.dir, "shared.log")
        tree = os.path.join(self.dir, "tree")
        jobs, expected = [], collections.Counter()
        for run in range(RUNS):
            lines = ["[Config]", "NumberOfShortcuts=%d" % SECTIONS, "KeepLog=1",
                     "LogFile=" + log, "Quiet=0"]
            job = os.path.join(self.dir, "job%d.ini" % run)
            for n in range(1, SECTIONS + 1):
                # Each folder of the tree is made by whichever run gets there first.
                link = os.path.join(tree, "f%d" % (n % SHARED_FOLDERS), "deeper",
                                    "r%d-s%d.lnk" % (run, n))
                lines += ["[Shortcut%d]" % n, "TargetFile=C:\\Apps\\run%d\\app%d.exe" % (run, n),
                          "Description=r%d s%d" % (run, n), "ShortcutFile=" + link, "ForceDir=1"]
                expected.update(["==> Varisigns are enabled, and may be used.",
                                 "==> Trying to create Shortcut %d, file is" % n, "    " + link,
                                 "   - Created shortcut [SHORTCUT%d] defined in %s" % (n, job)])
            expected.update([lwtest.done_line(created=SECTIONS)])
            with open(job, "w", newline="\r\n") as f:
                f.write("\n".join(lines) + "\n")
            jobs.append(job)

        started = time.monotonic()
        procs = [subprocess.Popen([lwtest.PROGRAM, job], cwd=self.dir, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, stdin=subprocess.DEVNULL) for job in jobs]
        results = [p.communicate(timeout=600) for p in procs]
        elapsed = time.monotonic() - started

        for run, (p, (out, err)) in enumerate(zip(procs, results)):
            console = console_lines(out)
            self.assertEqual(p.returncode, 0, "run %d: %s" % (run, err.decode(errors="replace")))
            self.assertEqual(console[:len(BANNER)], BANNER)
            self.assertEqual(console[-1], lwtest.done_line(created=SECTIONS))
            errors = [line for line in console[len(BANNER):-1] if not line.startswith("Created [SHORTCUT")]
            self.assertEqual(errors, [], "run %d reported" % run)
            self.assertEqual(len(console), len(BANNER) + SECTIONS + 1)

        with open(log, "rb") as f:
            lines = crlf_lines(f.read())
        messages = collections.Counter()
        for line in lines:
            m = LOG_LINE.match(line)
            self.assertIsNotNone(m, "torn log line: %r" % line)
            messages[m.group(1)] += 1
        # The four per-section lines are the same texts in every run, except the
        # link and "defined in" lines, which name the run; each run closes with
        # its own count.
        self.assertEqual(len(lines), RUNS * SECTIONS * 4 + RUNS)
        self.assertEqual(messages, expected)

        for run in range(RUNS):
            for n in range(1, SECTIONS + 1):
                path = os.path.join(tree, "f%d" % (n % SHARED_FOLDERS), "deeper", "r%d-s%d.lnk" % (run, n))
                link = lwtest.read_shell_link(path)
                self.assertEqual(link["name"], "r%d s%d" % (run, n))
                self.assertEqual(link["target"], "C:\\Apps\\run%d\\app%d.exe" % (run, n))
        leftovers = [name for name in os.listdir(os.path.join(tree, "f0", "deeper")) if not name.endswith(".lnk")]
        self.assertEqual(leftovers, [])
        print("8 runs x %d sections: %.1f s" % (SECTIONS, elapsed))


if __name__ == "__main__":
    lwtest.main()
