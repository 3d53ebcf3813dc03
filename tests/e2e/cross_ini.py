"""Differential test of the profile (INI) lookup: our native reader against
GetPrivateProfileStringA of the Windows build, run under Wine.

Every tests/data/ini/NAME.ini is asked the lookups listed in NAME.queries,
through tests/tools/ini_query (native) and tests/wine/ini_probe.exe (Wine).
Both answers must equal the expected one of the query line. Where Windows and
Wine differ, we follow Windows; such a line names Wine's answer after "wine",
with a comment explaining the case. Where the program reads more than the
Windows call does (a file the Windows build hands the call as a UTF-16 copy,
such as UTF-16 without its byte order mark), the line names our native
reader's answer after "native", which is then the Windows build's too.

Query files: "#" starts a comment, "mode bytes|text|unicode" chooses how texts
are compared (default bytes), and every other line is
    SECTION KEY = EXPECTED [native NATIVE_EXPECTED] [wine WINE_EXPECTED]
where each part is a double-quoted literal (escapes \\t \\r \\n \\0 \\xNN \\"
\\\\), and an expected value may be LITERAL*N (repeated) and joined with +.

Modes: "bytes" gives both sides the same file and argument bytes and compares
bytes. "text" is a UTF-8 file without byte order mark: Wine reads text in code
page 1252, so it is given the file and the arguments in that code page, and
its answer is decoded from it. "unicode" files carry a byte order mark and go
unchanged to both sides; Wine converts them to code page 1252 itself.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lwtest  # noqa: E402

CORPUS = os.path.join(lwtest.SOURCE_DIR, "tests", "data", "ini")
WINE_CODE_PAGE = "cp1252"


def parse_literal(text, i):
    """The double-quoted literal at text[i]: (list of bytes/str pieces, next index)."""
    assert text[i] == '"', "literal expected at: " + text[i:]
    i += 1
    pieces = []
    escapes = {"t": "\t", "r": "\r", "n": "\n", "0": "\0", '"': '"', "\\": "\\"}
    while text[i] != '"':
        c = text[i]
        if c == "\\":
            e = text[i + 1]
            if e == "x":
                pieces.append(bytes([int(text[i + 2:i + 4], 16)]))
                i += 4
                continue
            pieces.append(escapes[e])
            i += 2
            continue
        pieces.append(c)
        i += 1
    return pieces, i + 1


def to_bytes(pieces, encoding):
    return b"".join(p if isinstance(p, bytes) else p.encode(encoding) for p in pieces)


class Expr:
    """An expected value: literal pieces, repeated and joined."""

    def __init__(self):
        self.terms = []  # (pieces, count)

    def render(self, encoding):
        return b"".join(to_bytes(p, encoding) * n for p, n in self.terms)


def parse_expr(text, i):
    expr = Expr()
    while True:
        pieces, i = parse_literal(text, i)
        count = 1
        if text[i:i + 1] == "*":
            j = i + 1
            while j < len(text) and text[j].isdigit():
                j += 1
            count = int(text[i + 1:j])
            i = j
        expr.terms.append((pieces, count))
        rest = text[i:].lstrip()
        if rest.startswith("+"):
            i = len(text) - len(rest[1:].lstrip())
            continue
        return expr, i


def parse_queries(path):
    """(mode, [(line number, section pieces, key pieces, expected, native expected or None,
    wine expected or None)])."""
    mode = "bytes"
    queries = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("mode "):
                mode = line.split()[1]
                continue
            section, i = parse_literal(line, 0)
            i = len(line) - len(line[i:].lstrip())
            key, i = parse_literal(line, i)
            rest = line[i:].lstrip()
            assert rest.startswith("="), "%s:%d: '=' expected" % (path, number)
            i = len(line) - len(rest[1:].lstrip())
            expected, i = parse_expr(line, i)
            native = None
            rest = line[i:].lstrip()
            if rest.startswith("native"):
                i = len(line) - len(rest[6:].lstrip())
                native, i = parse_expr(line, i)
            wine = None
            rest = line[i:].lstrip()
            if rest.startswith("wine"):
                i = len(line) - len(rest[4:].lstrip())
                wine, i = parse_expr(line, i)
                rest = line[i:].lstrip()
            assert not rest or rest.startswith("#"), "%s:%d: unexpected %r" % (path, number, rest)
            queries.append((number, section, key, expected, native, wine))
    return mode, queries


def hexed(b):
    return b.hex() if b else "-"


def run_queries(exe, lines, workdir, name):
    """Runs one probe over a query file; returns the list of answers (bytes)."""
    qfile = os.path.join(workdir, name)
    with open(qfile, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    result = lwtest.run_exe(exe, [qfile], timeout=300)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (exe, result.returncode, result.stderr.decode(errors="replace")))
    answers = []
    for out in result.stdout.decode().splitlines():
        fields = out.split()
        if fields and fields[0] == "R":
            answers.append(b"" if fields[1] == "-" else bytes.fromhex(fields[1]))
    return answers


class CrossIniTest(unittest.TestCase):
    def setUp(self):
        self.probe = lwtest.windows_tool("ini_probe")
        self.query = lwtest.native_tool("ini_query")
        lwtest.require_file(self, self.query)
        lwtest.require_file(self, self.probe)
        self.dir = tempfile.mkdtemp(prefix="lw-cross-ini-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_corpus_agrees_with_windows_lookup(self):
        names = sorted(n[:-len(".ini")] for n in os.listdir(CORPUS) if n.endswith(".ini"))
        self.assertGreaterEqual(len(names), 30)
        native_lines, wine_lines, cases = [], [], []
        for name in names:
            ini = os.path.join(CORPUS, name + ".ini")
            queries_path = os.path.join(CORPUS, name + ".queries")
            self.assertTrue(os.path.exists(queries_path), "no queries for " + name)
            mode, queries = parse_queries(queries_path)
            self.assertIn(mode, ("bytes", "text", "unicode"), name)
            self.assertTrue(queries, "no queries in " + name)
            wine_file = ini
            if mode == "text":
                # Wine reads text without a byte order mark in code page 1252.
                wine_file = os.path.join(self.dir, name + ".ini")
                with open(ini, encoding="utf-8", newline="") as src, open(wine_file, "wb") as dst:
                    dst.write(src.read().encode(WINE_CODE_PAGE))
            native_lines.append("F " + hexed(ini.encode()))
            wine_lines.append("F " + hexed(lwtest.winpath(wine_file).encode()))
            native_enc = "utf-8"
            wine_enc = "utf-8" if mode == "bytes" else WINE_CODE_PAGE
            for number, section, key, expected, native, wine in queries:
                native_lines.append("Q %s %s" % (hexed(to_bytes(section, native_enc)), hexed(to_bytes(key, native_enc))))
                wine_lines.append("Q %s %s" % (hexed(to_bytes(section, wine_enc)), hexed(to_bytes(key, wine_enc))))
                cases.append((name, number, mode, expected, native, wine))

        # A missing file and a folder give empty texts.
        for path in (os.path.join(self.dir, "missing.ini"), CORPUS):
            native_lines += ["F " + hexed(path.encode()), "Q %s %s" % (hexed(b"S"), hexed(b"k"))]
            wine_lines += ["F " + hexed(lwtest.winpath(path).encode()), "Q %s %s" % (hexed(b"S"), hexed(b"k"))]
            cases.append((path, 0, "bytes", Expr(), None, None))

        native = run_queries(self.query, native_lines, self.dir, "native.q")
        windows = run_queries(self.probe, wine_lines, self.dir, "wine.q")
        self.assertEqual(len(native), len(cases))
        self.assertEqual(len(windows), len(cases))

        failures = []
        for (name, number, mode, expected, native_expected, wine), ours, theirs in zip(cases, native, windows):
            want_ours = (native_expected or expected).render("utf-8")
            want_wine = (wine or expected).render("utf-8")
            if mode != "bytes":
                # Compare texts: ours is UTF-8, Wine's is in its code page.
                theirs = theirs.decode(WINE_CODE_PAGE, errors="replace").encode("utf-8")
            where = "%s.queries:%d" % (name, number)
            if ours != want_ours:
                failures.append("%s: native %r, expected %r" % (where, ours[:80], want_ours[:80]))
            if theirs != want_wine:
                failures.append("%s: Wine %r, expected %r" % (where, theirs[:80], want_wine[:80]))
        self.assertFalse(failures, "\n" + "\n".join(failures))

    def test_large_file_agrees(self):
        # A generated job of many sections, asked every key and some missing
        # ones: the index must find the same first occurrences as Windows.
        path = os.path.join(self.dir, "large.ini")
        lines, queries = [], []
        for n in range(1, 2001):
            lines.append("[Shortcut%d]" % n)
            lines.append("TargetFile=C:\\t\\%d.exe" % n)
            lines.append("shortcutfile = \"#DESKTOP#\\%d.lnk\"" % n)
            if n % 7 == 0:
                lines.append("[SHORTCUT%d]" % (n // 7))  # a repeat: never searched
                lines.append("TargetFile=repeat")
            queries.append(("Shortcut%d" % n, "TargetFile"))
            queries.append(("SHORTCUT%d" % n, "ShortcutFile"))
            queries.append(("Shortcut%d" % n, "Arguments"))
        with open(path, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        native_lines = ["F " + hexed(path.encode())]
        wine_lines = ["F " + hexed(lwtest.winpath(path).encode())]
        for s, k in queries:
            q = "Q %s %s" % (hexed(s.encode()), hexed(k.encode()))
            native_lines.append(q)
            wine_lines.append(q)
        native = run_queries(self.query, native_lines, self.dir, "native.q")
        windows = run_queries(self.probe, wine_lines, self.dir, "wine.q")
        self.assertEqual(len(native), len(queries))
        diffs = [(q, a, b) for q, a, b in zip(queries, native, windows) if a != b]
        self.assertFalse(diffs, diffs[:5])
        self.assertEqual(native[0], b"C:\\t\\1.exe")
        self.assertEqual(native[1], b"#DESKTOP#\\1.lnk")


if __name__ == "__main__":
    lwtest.main()
