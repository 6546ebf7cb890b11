#!/usr/bin/env python3
"""clivora-cli profiles: the JSON listing of the shipped catalogue and its errors."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

FIELDS = {"index", "category", "page", "name", "extension", "width", "height",
          "videoBitRate", "frameRate", "sampleRate", "audioBitRate", "channels",
          "audioEncoder", "videoEncoder", "norm"}
PAGES = ["Recent", "Lumia", "Nseries", "Xseries", "Eseries", "Asha", "5series", "Other",
         "Video", "Audio", "HD", "Web", "Modern"]


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)


class ProfilesCommand(unittest.TestCase):
    def test_json_lists_the_shipped_catalogue_on_every_page(self):
        result = run("profiles", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        profiles = json.loads(result.stdout)
        self.assertGreaterEqual(len(profiles), 80)
        self.assertEqual([p["index"] for p in profiles], list(range(len(profiles))))
        for p in profiles:
            self.assertEqual(set(p), FIELDS)
            self.assertEqual(p["page"], PAGES[p["category"]])
        self.assertEqual({p["category"] for p in profiles}, set(range(1, 13)))
        # Sorted by page.
        self.assertEqual([p["category"] for p in profiles],
                         sorted(p["category"] for p in profiles))

    def test_plain_listing(self):
        result = run("profiles")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreaterEqual(len(result.stdout.splitlines()), 80)

    def test_unreadable_catalogue_exits_1_with_one_line(self):
        with tempfile.TemporaryDirectory() as d:
            bad = os.path.join(d, "bad.dat")
            with open(bad, "w") as f:
                f.write("<Product>\n<Profile \"1\">\n")
            for path in (bad, os.path.join(d, "missing.dat")):
                result = run("profiles", "--json", "--catalogue", path)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)

    def test_other_catalogue_file(self):
        text = ("<Product>\n<P \"1\" \".mp3\" \"mp3\" \"MP3\" \"9\">\n<Name>MP3 \"Audio\" (*.mp3)</Name>\n"
                "<Lists>\n<Remark></Remark>\n<R></R>\n<F></F>\n<V></V>\n<A>128 kbps</A>\n"
                "<S>44100 Hz</S>\n<C>2 Channels Stereo</C>\n</Lists>\n<Width>0</Width>\n<Defaults>\n"
                + "".join(f"<X>{v}</X>\n" for v in (0, -1, 0, 44100, 128000, 2, 0, 0, 0))
                + "</Defaults>\n</P>\n</Product>\n")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "one.dat")
            with open(path, "w") as f:
                f.write(text)
            result = run("profiles", "--json", "--catalogue", path)
            self.assertEqual(result.returncode, 0, result.stderr)
            [p] = json.loads(result.stdout)
            self.assertEqual(p["name"], 'MP3 "Audio" (*.mp3)')
            self.assertEqual(p["category"], 9)
            self.assertEqual(p["page"], "Audio")
            self.assertEqual(p["frameRate"], 0)
            self.assertEqual(p["audioEncoder"], "")

    def test_usage_errors(self):
        self.assertEqual(run().returncode, 2)
        self.assertEqual(run("profiles", "--bogus").returncode, 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
