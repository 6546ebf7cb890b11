#!/usr/bin/env python3
"""clivora-cli snapshot: the picture at a time saved in the format its file
name asks for, DVD titles stretched to their display aspect, and the exit
status with a one-line reason for sources and times that give no picture.

Usage: cli_snapshot_test.py CLIVORA_CLI MEDIA_FIXTURE_DIR DVD_FIXTURE_DIR WORK_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import unittest

WORK = sys.argv.pop(4) if len(sys.argv) > 4 else "build/tests/cli-snapshot"
DVD = sys.argv.pop(3) if len(sys.argv) > 3 else "build/tests/fixtures/dvd"
MEDIA = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/media"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"


def cli(*args):
    return subprocess.run([CLI, "snapshot", *args], capture_output=True, text=True, timeout=120)


def picture_size(path):
    """(format, width, height) of a BMP or baseline JPEG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"BM":
        width, height = struct.unpack("<ii", data[18:26])
        return "BMP", width, abs(height)
    if data[:3] == b"\xff\xd8\xff":
        i = 2
        while i < len(data):
            marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                height, width = struct.unpack(">HH", data[i + 5:i + 9])
                return "JPEG", width, height
            i += 2 + length
    return "?", 0, 0


class SnapshotCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def test_pictures_are_saved_in_the_format_their_name_asks_for(self):
        clip = os.path.join(MEDIA, "h264_aac.mp4")
        disc = os.path.join(DVD, "disc")
        cases = [
            # source, extra arguments, time, file, format, width, height
            (clip, [], "1.5", "a.jpg", "JPEG", 640, 360),
            (clip, [], "00:00:02.250", "b.BMP", "BMP", 640, 360),
            (os.path.join(MEDIA, "anamorphic_16x9.mkv"), [], "1", "c.bmp", "BMP", 720, 576),
            (disc, ["--title", "2"], "3", "d.bmp", "BMP", 1024, 576),   # 16:9
            (os.path.join(DVD, "disc.iso"), ["--title", "1"], "00:00:01", "e.jpg", "JPEG", 384, 288),
        ]
        for source, extra, time, name, fmt, width, height in cases:
            with self.subTest(name=name):
                out = os.path.join(WORK, name)
                run = cli(source, "--at", time, "--output", out, *extra)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(picture_size(out), (fmt, width, height))

    def test_no_picture_exits_with_status_1_and_one_line(self):
        clip = os.path.join(MEDIA, "h264_aac.mp4")
        cases = [
            (clip, [], "3.5", "past the end"),
            (os.path.join(MEDIA, "zero_bytes.avi"), [], "0", "cannot open"),
            (os.path.join(MEDIA, "missing.mp4"), [], "0", "cannot open"),
            (os.path.join(DVD, "disc"), ["--title", "9"], "0", "no title 9"),
            (clip, [], "1", "has not been saved"),  # into a folder that does not exist
        ]
        for source, extra, time, reason in cases:
            with self.subTest(source=source, time=time):
                out = os.path.join(WORK, "missing-folder" if reason == "has not been saved" else "", "x.jpg")
                run = cli(source, "--at", time, "--output", out, *extra)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
                self.assertIn(reason, run.stderr)
                self.assertFalse(os.path.exists(out))

    def test_usage_errors_exit_with_status_2(self):
        clip = os.path.join(MEDIA, "h264_aac.mp4")
        for args in ([clip, "--output", "x.jpg"],
                     [clip, "--at", "soon", "--output", "x.jpg"],
                     [clip, "--at", "1", "--output", "x.png"],
                     [clip, "--at", "1"],
                     [clip, "--at", "1", "--output", "x.jpg", "--title", "0"]):
            with self.subTest(args=args):
                self.assertEqual(cli(*args).returncode, 2)


if __name__ == "__main__":
    unittest.main()
