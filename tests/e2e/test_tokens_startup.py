"""Start-up asks only for what the job uses, seen in the native program's
system calls: a job whose fields use only folder, user and date tokens opens
no network or netlink socket, reads nothing under /sys/class/dmi and never
reaches for CUPS. The C library's own probe of the name-service cache
(an AF_UNIX socket to nscd, for the user name) is allowed.

The listing, which gathers every token, is traced the same way as the
control: it must show each of those calls, so that their absence from the
job's trace means something. (Native only: under Wine the calls are Wine's;
there the start-up cost is measured by bench/run instead.)"""

import os
import re
import shutil
import subprocess

import lwtest
from lwtest import console_lines

# socket(AF_INET, ...), socket(AF_INET6, ...), socket(AF_NETLINK, ...),
# socket(AF_PACKET, ...): anything but a local (AF_UNIX) socket.
NETWORK_SOCKET = re.compile(r"\bsocket\((AF_INET6?|AF_NETLINK|AF_PACKET)\b")
DMI = "/sys/class/dmi"
CUPS = re.compile(r"cups", re.IGNORECASE)  # libcups, client.conf, cups.sock


class StartupTraceTest(lwtest.TempDirTestCase):

    def setUp(self):
        super().setUp()
        if lwtest.TARGET != "native":
            self.skipTest("system calls are traced for the native program only")
        self.strace = shutil.which("strace")
        if not self.strace:
            self.skipTest("strace is not installed (scripts/setup installs it)")
        probe = subprocess.run([self.strace, "-f", "-qq", "-o", os.devnull, "true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if probe.returncode != 0:
            self.skipTest("ptrace is not permitted here: %s" % probe.stderr.decode(errors="replace").strip())
        self.home = os.path.join(self.dir, "home")
        os.makedirs(os.path.join(self.home, "Desktop"))

    def traced(self, args):
        """Runs the program under strace; returns (result, trace lines)."""
        trace = os.path.join(self.dir, "trace.txt")
        env = dict(os.environ, HOME=self.home)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LW_TOKEN_TIMING", "CUPS_SERVER"):
            env.pop(name, None)
        # The leak checker of the sanitizer build cannot run under ptrace; the
        # same runs are leak-checked untraced by the other suites.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        cmd = [self.strace, "-f", "-qq", "-s", "256", "-e", "trace=socket,connect,%file",
               "-o", trace, lwtest.PROGRAM] + args
        result = subprocess.run(cmd, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        with open(trace, encoding="latin-1") as f:
            return result, f.read().splitlines()

    def offending(self, lines):
        return {
            "network or netlink socket": [l for l in lines if NETWORK_SOCKET.search(l)],
            "DMI read": [l for l in lines if DMI in l],
            "CUPS": [l for l in lines if CUPS.search(l)],
        }

    def test_folder_user_and_date_tokens_make_no_network_dmi_or_printer_call(self):
        links = os.path.join(self.dir, "links")
        os.makedirs(links)
        job = self.write("job.ini", "\n".join([
            "[Config]", "NumberOfShortcuts=2", "Quiet=0", "",
            "[Shortcut1]",
            "TargetFile=/usr/bin/true",
            "WorkingDirectory=#DESKTOP#",
            "Description=for #USERNAME# on #DATE#",
            "ShortcutFile=" + os.path.join(links, "#USERNAME#.lnk"), "",
            "[Shortcut2]",
            "TargetFile=/usr/bin/true",
            "Arguments=#desktop#/notes.txt",
            "ShortcutFile=" + os.path.join(links, "second.lnk"), ""]))
        result, lines = self.traced([job])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(console_lines(result.stdout)[-1],
                         "Done: 2 created, 0 updated, 0 unchanged, 0 deleted, 0 skipped, 0 failed")

        # The tokens were put in: the job did use them.
        user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(sorted(os.listdir(links)), sorted([user + ".lnk", "second.lnk"]))
        link = lwtest.read_shell_link(os.path.join(links, user + ".lnk"))
        self.assertEqual(link["working_dir"], os.path.join(self.home, "Desktop"))
        self.assertTrue(link["name"].startswith("for %s on " % user), link["name"])
        self.assertNotIn("#", link["name"])

        self.assertTrue(any("trace.txt" not in l and "job.ini" in l for l in lines),
                        "the trace holds no file calls at all")
        for what, found in self.offending(lines).items():
            self.assertEqual(found, [], what)

    def test_the_listing_shows_every_such_call(self):
        result, lines = self.traced(["/L"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for what, found in self.offending(lines).items():
            self.assertNotEqual(found, [], what)


if __name__ == "__main__":
    lwtest.main()
