"""Links to the shell's root objects from both builds, item by item, with the
Windows build under Wine as the oracle.

  1. The shell's parser (SHParseDisplayName, shell_object_probe.exe) gives
     each object a one-item ID list; our encoder's item is the same but for
     its sort-index byte.
  2. The same job run by both programs: the links are the same bytes but for
     what Wine is known to write otherwise, each asserted as such.
  3. The shell's link object under Wine loads both builds' links, and the ID
     list it gets back resolves to the object (its parsing name, no path);
     our own reader gives "::{CLSID}" for both.

The sort-index byte (offset 3 of the root item): Windows writes the object's
own value (This PC 0x50, [MS-SHLLINK]'s example holds it, as does
a link Windows made), Wine's shell writes 0 for every root item. Our encoder
follows Windows, so the byte is compared with our table, not between the
builds.

Wine's other known departures, asserted so that a change shows up:
  - its link object writes every string property it is given, empty ones too,
    each counted with its NUL (the Windows build's saver sets them all), so
    the StringData flags and bytes differ; the strings read back the same;
  - for the objects its shell gives no display name (Control Panel, Network,
    the user's files folder) it also writes LinkInfo, with the object's
    parsing name in lower case as the local path; Windows writes none. Its
    SHGetPathFromIDList gives that name as their path.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lwtest  # noqa: E402

# Each object: its name as the job writes it, and the sort index Windows
# gives its root item.
OBJECTS = [
    ("pc", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 0x50),
    ("bin", "::{645FF040-5081-101B-9F08-00AA002F954E}", 0x60),
    ("panel", "::{26EE0668-A00A-44D7-9371-BEB064C98683}", 0x70),
    ("network", "::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}", 0x58),
    ("files", "::{59031A47-3F72-44A7-89C5-5595FE6B30EE}", 0x44),
]
WINE_WRITES_LINKINFO = {"panel", "network", "files"}
# The flags of the strings Wine's link object writes although empty: name,
# working folder, arguments, icon location.
WINE_EMPTY_STRINGS = 0x04 | 0x10 | 0x20 | 0x40
HAS_LINK_INFO = 0x02
ROOT_ITEM_AT = 0x4C + 2  # after IDListSize
SORT_INDEX_AT = ROOT_ITEM_AT + 3


def parse_fields(text):
    """The probe's "field: value" lines, a dict per block starting at `first`."""
    blocks = []
    for line in text.splitlines():
        key, _, value = line.partition(": ")
        if key in ("file", "parse"):
            blocks.append({})
        if key == "item":
            blocks[-1].setdefault("items_hex", []).append(value)
        else:
            blocks[-1][key] = value
    return blocks


class CrossShellObjectTest(lwtest.TempDirTestCase):

    def setUp(self):
        super().setUp()
        self.windows_program = os.path.join(lwtest.WINDOWS_BUILD_DIR, "LWBUILD.EXE")
        self.probe = lwtest.windows_tool("shell_object_probe")
        lwtest.require_file(self, self.windows_program)
        lwtest.require_file(self, self.probe)

    def make_links(self, program, folder, windows):
        """Runs one job making a link to every object; returns {name: bytes}."""
        os.makedirs(folder, exist_ok=True)
        lines = ["[Config]", "NumberOfShortcuts=%d" % len(OBJECTS)]
        for n, (name, target, _) in enumerate(OBJECTS, 1):
            path = os.path.join(folder, name + ".lnk")
            lines += ["[Shortcut%d]" % n, "TargetFile=" + target,
                      "ShortcutFile=" + (lwtest.winpath(path) if windows else path)]
        job = os.path.join(folder, "job.ini")
        with open(job, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        result = lwtest.run_exe(program, [lwtest.winpath(job) if windows else job], cwd=folder)
        self.assertEqual(result.returncode, 0, result.stdout)
        out = {}
        for name, _, _ in OBJECTS:
            with open(os.path.join(folder, name + ".lnk"), "rb") as f:
                out[name] = f.read()
        return out

    def probe_run(self, mode, args):
        result = lwtest.run_exe(self.probe, [mode] + args)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        blocks = parse_fields(result.stdout.decode("utf-8"))
        self.assertEqual(len(blocks), len(args))
        return blocks

    def test_our_root_item_is_the_shells_but_for_the_sort_index(self):
        ours = self.make_links(lwtest.PROGRAM, os.path.join(self.dir, "native"), windows=False)
        parsed = self.probe_run("parse", [target for _, target, _ in OBJECTS])
        for (name, target, sort_index), shell in zip(OBJECTS, parsed):
            self.assertEqual(shell["parse"], "0x00000000", name)
            self.assertEqual(shell["items"], "1", name)
            item = bytes.fromhex(shell["items_hex"][0])
            self.assertEqual(len(item), 0x14, name)
            self.assertEqual(item[3], 0, name)  # Wine's sort index, for every object
            mine = ours[name][ROOT_ITEM_AT:ROOT_ITEM_AT + 0x14]
            self.assertEqual(mine[3], sort_index, name)  # Windows's, which our encoder follows
            self.assertEqual(mine[:3] + mine[4:], item[:3] + item[4:], name)

    def test_both_builds_write_the_same_link_but_for_wines_departures(self):
        ours = self.make_links(lwtest.PROGRAM, os.path.join(self.dir, "native"), windows=False)
        wine = self.make_links(self.windows_program, os.path.join(self.dir, "windows"), windows=True)
        for name, target, sort_index in OBJECTS:
            a, b = ours[name], wine[name]
            flags_a = int.from_bytes(a[0x14:0x18], "little")
            flags_b = int.from_bytes(b[0x14:0x18], "little")
            self.assertEqual(flags_a, 0x81, name)  # the ID list, Unicode; nothing else
            wine_extra = WINE_EMPTY_STRINGS | (HAS_LINK_INFO if name in WINE_WRITES_LINKINFO else 0)
            self.assertEqual(flags_b, flags_a | wine_extra, name)
            # The header but for the flags, and the ID list but for the sort index.
            self.assertEqual(a[:0x14] + a[0x18:0x4C], b[:0x14] + b[0x18:0x4C], name)
            id_list_end = 0x4C + 2 + 0x16
            self.assertEqual(a[0x4C:SORT_INDEX_AT] + a[SORT_INDEX_AT + 1:id_list_end],
                             b[0x4C:SORT_INDEX_AT] + b[SORT_INDEX_AT + 1:id_list_end], name)
            self.assertEqual((a[SORT_INDEX_AT], b[SORT_INDEX_AT]), (sort_index, 0), name)
            # What follows: our terminal block alone; Wine's LinkInfo (when it
            # writes one), its four empty strings, the terminal block.
            self.assertEqual(a[id_list_end:], b"\0" * 4, name)
            rest = b[id_list_end:]
            if name in WINE_WRITES_LINKINFO:
                info_size = int.from_bytes(rest[:4], "little")
                self.assertIn(b"\0" + target.lower().encode() + b"\0", rest[:info_size], name)
                rest = rest[info_size:]
            self.assertEqual(rest, b"\x01\x00\x00\x00" * 4 + b"\0" * 4, name)
            # Our reader gives the object for both.
            for data, where in ((a, "native"), (b, "windows")):
                path = os.path.join(self.dir, where, name + ".lnk")
                read = subprocess.run([lwtest.native_tool("lnkdump"), "--read", path],
                                      capture_output=True, check=True).stdout.decode()
                self.assertIn("target: " + target + "\n", read, (name, where))

    def test_wines_shell_resolves_both_builds_links_to_the_object(self):
        ours = self.make_links(lwtest.PROGRAM, os.path.join(self.dir, "native"), windows=False)
        self.make_links(self.windows_program, os.path.join(self.dir, "windows"), windows=True)
        paths = [lwtest.winpath(os.path.join(self.dir, where, name + ".lnk"))
                 for where in ("native", "windows") for name, _, _ in OBJECTS]
        loaded = self.probe_run("load", paths)
        for k, block in enumerate(loaded):
            name, target, _ = OBJECTS[k % len(OBJECTS)]
            self.assertEqual((block["load"], block["idlist"], block["items"]), ("0x00000000", "0x00000000", "1"),
                             block)
            # The ID list names the object, not a file: no path from it (Wine's
            # SHGetPathFromIDList gives the parsing name for the objects it
            # cannot name, the same slip that has its link object write them
            # a LinkInfo).
            self.assertEqual(block["parsing_name"], target.lower(), block)
            expected_path = ("1", target.lower()) if name in WINE_WRITES_LINKINFO else ("0", "")
            self.assertEqual((block["path_result"], block["path"]), expected_path, block)
            if k < len(OBJECTS):
                # Ours, as the shell hands it back: the bytes of our item.
                self.assertEqual(bytes.fromhex(block["items_hex"][0]),
                                 ours[name][ROOT_ITEM_AT:ROOT_ITEM_AT + 0x14], block)
                # No LinkInfo in ours, so the link object has no path either.
                self.assertEqual(block["link_path_result"], "0x00000001", block)
        self.assertEqual(loaded[0]["display_name"], "My Computer")
        self.assertEqual(loaded[1]["display_name"], "Trash")


if __name__ == "__main__":
    lwtest.main()
