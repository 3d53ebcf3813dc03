#!/usr/bin/env python3
"""Runs the benchmark suite and prints its table (bench/run builds the programs first).

Every comparison runs its two programs side by side, interleaved run by run,
and reports medians, so that a change in the machine's load touches both.
"""
import argparse
import getpass
import json
import os
import socket
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HARNESS = os.path.join(ROOT, "tests", "wine", "wine-harness")
GROUPS = 100
MIB = 1024 * 1024


def section(i, out, sep):
    """One shortcut of the bulk job: a few tokens and an environment variable
    in its fields, ForceDir on, spread over GROUPS folders."""
    g = i % GROUPS
    return (
        f"[Shortcut{i}]\r\n"
        f"TargetFile=C:\\Program Files\\Vendor{g:02d}\\App{i}\\app{i}.exe\r\n"
        f"Arguments=--user \"#USERNAME#\" --log \"%LW_BENCH_LOGS%\\app{i}.log\"\r\n"
        f"WorkingDirectory=%LW_BENCH_DATA%\\App{i}\r\n"
        f"ShowWindow={i % 3}\r\n"
        f"ShortcutFile={out}{sep}Group{g:02d}{sep}App {i} for #USERNAME#.lnk\r\n"
        f"Description=App {i} of group {g}, set up on #COMPUTERNAME# on #DATE#\r\n"
        f"IconFile=C:\\Program Files\\Vendor{g:02d}\\App{i}\\app{i}.exe\r\n"
        f"IconIndex={i % 4}\r\n"
        f"HotKey_Ctrl=1\r\nHotKey_Alt=1\r\nHotKey_Char={chr(ord('A') + i % 26)}\r\n"
        f"ForceDir=1\r\n\r\n")


def write_job(path, n, out, sep, tokens_off=False, log=None):
    with open(path, "w", newline="") as f:
        f.write(f"[Config]\r\nNumberOfShortcuts={n}\r\nQuiet=1\r\n")
        f.write(f"DisableReplacements={1 if tokens_off else 0}\r\n")
        f.write(f"KeepLog={1 if log else 0}\r\n")
        if log:
            f.write(f"LogFile={log}\r\n")
        f.write("\r\n")
        for i in range(1, n + 1):
            f.write(section(i, out, sep))
    return os.path.getsize(path)


RSS_FILE = f"/tmp/lw-bench-rss-{os.getpid()}"


def run(cmd, env=None):
    """Runs cmd with its output discarded; returns (seconds, max RSS in bytes, exit code).

    The peak memory comes from GNU time around the program: the maximum
    resident set that wait4 reports for a child of this script would start
    from the script's own pages, which the child shares until it executes
    the program."""
    os.sync()  # the previous run's dirty pages are not this run's cost
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
    timed = ["/usr/bin/time", "-q", "-f", "%M", "-o", RSS_FILE, *cmd]
    start = time.perf_counter()
    pid = os.posix_spawn(timed[0], timed, env or os.environ, file_actions=actions)
    _, status, _ = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    try:
        with open(RSS_FILE) as f:
            rss = int(f.read().split()[-1]) * 1024
    except (OSError, ValueError, IndexError):
        rss = 0
    return seconds, rss, os.waitstatus_to_exitcode(status)


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def clear(folder):
    # rm is several times faster than shutil.rmtree on 100,000 files.
    subprocess.run(["rm", "-rf", "--", folder], check=False)


def side_by_side(runs, a, b, out):
    """Interleaved runs of a and b (each a list of commands run in a fresh output
    folder); returns the lists of (seconds, rss) of each."""
    ra, rb = [], []
    for _ in range(runs):
        for cmd, results in ((a, ra), (b, rb)):
            clear(out)
            seconds, rss, code = run(cmd)
            if code != 0:
                sys.exit(f"bench: {' '.join(cmd)} exited with {code}")
            results.append((seconds, rss))
    clear(out)
    return ra, rb


def median(results, i=0):
    return statistics.median(r[i] for r in results)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, measure, program, reference, ratio, target="", met=""):
        self.rows.append((measure, program, reference, ratio, target, met))
        print(f"  {measure}: {program} / {reference} -> {ratio} {target} {met}", file=sys.stderr)

    def text(self):
        head = ("measure", "program", "reference", "ratio", "target", "met")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(r) + " |" for r in self.rows]
        return "\n".join(lines)


def ms(s):
    return f"{s * 1000:.0f} ms" if s >= 0.1 else f"{s * 1000:.1f} ms"


def verdict(ok):
    return "yes" if ok else "NO"


def bulk_native(args, table, work, lwbuild, floor):
    times, rss = {}, {}
    for n in args.sizes:
        out = os.path.join(work, f"out{n}")
        job = os.path.join(work, f"job{n}.ini")
        size = write_job(job, n, out, "/")
        # One run first: it proves the job works and gives the floor its files.
        clear(out)
        if run([lwbuild, job])[2] != 0 or count_files(out) != n:
            sys.exit(f"bench: the native job of {n} did not make {n} links")
        manifest = os.path.join(work, f"manifest{n}.txt")
        with open(manifest, "w") as m:
            for dirpath, _, files in os.walk(out):
                for name in files:
                    p = os.path.join(dirpath, name)
                    m.write(f"{os.path.getsize(p)}\t{p}\n")
        runs = args.runs_100k if n >= 100_000 else args.runs
        prog, base = side_by_side(runs, [lwbuild, job], [floor, manifest], out)
        times[n] = (median(prog), median(base))
        rss[n] = (max(r[1] for r in prog), size)
        ratio = times[n][0] / times[n][1]
        target = "<= 1.5" if n == 10_000 else ""
        met = verdict(ratio <= 1.5) if n == 10_000 else ""
        table.add(f"bulk native, N = {n:,} (x{runs})", ms(times[n][0]), f"floor {ms(times[n][1])}",
                  f"{ratio:.2f}", target, met)
    sizes = sorted(times)
    for lo, hi in zip(sizes, sizes[1:]):
        ratio = times[hi][0] / times[lo][0]
        floor_ratio = times[hi][1] / times[lo][1]
        # The target is for the step to 100,000; the smaller steps are shown
        # for the trend (start-up weighs more at 1,000).
        judged = hi == 100_000 and lo == 10_000
        table.add(f"scaling, time({hi:,}) / time({lo:,})", ms(times[hi][0]), ms(times[lo][0]),
                  f"{ratio:.2f} (floor {floor_ratio:.2f})", "<= 11" if judged else "",
                  verdict(ratio <= 11) if judged else "")
    for n in sizes:
        peak, size = rss[n]
        limit = size + 16 * MIB
        table.add(f"peak RSS native, N = {n:,}", f"{peak / MIB:.1f} MiB",
                  f"job file {size / MIB:.1f} MiB + 16 MiB", f"{peak / limit:.2f}",
                  "<= 1.00", verdict(peak <= limit))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(exe, *rest):
    return [HARNESS, "run", exe, *rest]


def bulk_windows(args, table, work, lwbuild, link_floor):
    n = args.windows_n
    out = os.path.join(work, f"wout{n}")
    job = os.path.join(work, f"wjob{n}.ini")
    wout = windows_path(out)
    write_job(job, n, wout, "\\")
    # The floor's list: the same fields with the tokens' and variables' values
    # put in (the link object's cost does not depend on which text it is).
    values = {
        "#USERNAME#": getpass.getuser(),
        "#COMPUTERNAME#": socket.gethostname().split(".")[0].upper()[:15],
        "#DATE#": time.strftime("%m/%d/%Y"),
        "%LW_BENCH_LOGS%": os.environ["LW_BENCH_LOGS"],
        "%LW_BENCH_DATA%": os.environ["LW_BENCH_DATA"],
    }
    listing = os.path.join(work, f"wlist{n}.txt")
    with open(listing, "w", newline="") as f:
        for i in range(1, n + 1):
            fields = dict(line.split("=", 1) for line in section(i, wout, "\\").split("\r\n")[1:]
                          if "=" in line)
            def put(text):
                for k, v in values.items():
                    text = text.replace(k, v)
                return text
            show = {0: 1, 1: 7, 2: 3}[int(fields["ShowWindow"])]
            hotkey = (0x06 << 8) | ord(fields["HotKey_Char"])
            row = [put(fields["ShortcutFile"]), put(fields["TargetFile"]), put(fields["Arguments"]),
                   put(fields["WorkingDirectory"]), put(fields["Description"]), put(fields["IconFile"]),
                   fields["IconIndex"], str(show), str(hotkey)]
            f.write("\t".join(row) + "\r\n")
    wjob, wlist = windows_path(job), windows_path(listing)
    for cmd in (wine(lwbuild, wjob), wine(link_floor, wlist)):
        clear(out)
        if run(cmd)[2] != 0 or count_files(out) != n:
            sys.exit(f"bench: {' '.join(cmd)} did not make {n} links")
    runs = args.windows_runs
    prog, base = side_by_side(runs, wine(lwbuild, wjob), wine(link_floor, wlist), out)
    ratio = median(prog) / median(base)
    table.add(f"bulk Windows build under Wine, N = {n:,} (x{runs})", ms(median(prog)),
              f"link object loop {ms(median(base))}", f"{ratio:.2f}", "<= 1.2", verdict(ratio <= 1.2))


def startup(args, table, work, name, lwbuild, wrap, target):
    out = os.path.join(work, "sout")
    sep = "\\" if wrap else "/"
    outp = windows_path(out) if wrap else out
    on = os.path.join(work, f"start-on-{name}.ini")
    off = os.path.join(work, f"start-off-{name}.ini")
    write_job(on, 1, outp, sep)
    write_job(off, 1, outp, sep, tokens_off=True)
    p = (lambda f: windows_path(f)) if wrap else (lambda f: f)
    cmd_on = wrap(lwbuild, p(on)) if wrap else [lwbuild, on]
    cmd_off = wrap(lwbuild, p(off)) if wrap else [lwbuild, off]
    runs = args.startup_runs
    ton, toff = side_by_side(runs, cmd_on, cmd_off, out)
    ratio = median(ton) / median(toff)
    table.add(f"start-up {name}, one section, tokens on / off (x{runs})", ms(median(ton)),
              ms(median(toff)), f"{ratio:.2f}", target, verdict(ratio <= 2) if target else "")
    # The engine's own timing of each provider.
    env = dict(os.environ, LW_TOKEN_TIMING="1")
    clear(out)
    r = subprocess.run(cmd_on, env=env, capture_output=True, text=True)
    clear(out)
    return [f"{name}: {line.strip()[len('token timing: '):]}" for line in r.stderr.splitlines()
            if line.startswith("token timing:")]


def micro(args, table, lw_bench):
    r = subprocess.run([lw_bench, "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                        "--benchmark_format=json"], capture_output=True, text=True, check=True)
    for b in json.loads(r.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        ns = b["real_time"] if b["time_unit"] == "ns" else b["real_time"] * {"us": 1e3, "ms": 1e6}[b["time_unit"]]
        table.add(f"micro {b['run_name']}", f"{ns:,.0f} ns", "", "", "", "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True, help="native build tree (lwbuild, floor, lw_bench)")
    ap.add_argument("--windows", help="Windows build tree (LWBUILD.EXE, link_floor.exe)")
    ap.add_argument("--work", required=True, help="scratch folder for jobs and links")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--runs-100k", type=int, default=5)
    ap.add_argument("--startup-runs", type=int, default=11)
    ap.add_argument("--sizes", type=lambda s: [int(x) for x in s.split(",")], default=[1000, 10000, 100000])
    ap.add_argument("--windows-n", type=int, default=1000)
    ap.add_argument("--windows-runs", type=int, default=5)
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    clear(work)
    os.makedirs(work)
    os.environ["LW_BENCH_DATA"] = os.path.join(work, "data")
    os.environ["LW_BENCH_LOGS"] = os.path.join(work, "logs")
    native = os.path.abspath(args.native)
    table = Table()
    timings = []
    bulk_native(args, table, work, os.path.join(native, "lwbuild"), os.path.join(native, "floor"))
    timings += startup(args, table, work, "native", os.path.join(native, "lwbuild"), None, "<= 2")
    if args.windows:
        win = os.path.abspath(args.windows)
        bulk_windows(args, table, work, os.path.join(win, "LWBUILD.EXE"), os.path.join(win, "link_floor.exe"))
        timings += startup(args, table, work, "Windows build under Wine", os.path.join(win, "LWBUILD.EXE"),
                           wine, "")
    micro(args, table, os.path.join(native, "lw_bench"))
    clear(work)
    if os.path.exists(RSS_FILE):
        os.remove(RSS_FILE)

    load = os.getloadavg()
    print(f"Linkwright benchmarks: {os.cpu_count()} CPUs, load average {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f}"
          f" (1 / 5 / 15 min), {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    print("Times are medians of the runs shown; each pair ran interleaved.\n")
    print(table.text())
    print("\nToken providers at start-up (LW_TOKEN_TIMING=1):\n")
    for line in timings:
        print("    " + line)


if __name__ == "__main__":
    main()
