#!/usr/bin/env python3
"""clivora-cli convert and convert --dvd stopped by a signal in the middle of
a conversion: SIGINT and SIGTERM stop it cleanly, leave no file in the
output folder and end it with 130 and 143; a SIGKILL leaves only a hidden partial file, never a file under
the output's name, and the next conversion into that folder removes it.

Usage: cli_stop_test.py CLIVORA_CLI MEDIA_FIXTURE_DIR DVD_FIXTURE_DIR
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

DVD = os.path.join(sys.argv.pop(3) if len(sys.argv) > 3 else "build/tests/fixtures/dvd", "disc")
FIXTURES = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/media"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

PARTIAL = ".clivora-partial-"


def profile_index(name):
    result = subprocess.run([CLI, "profiles", "--json"], capture_output=True, text=True,
                            timeout=60, check=True)
    return next(str(p["index"]) for p in json.loads(result.stdout) if p["name"] == name)


class StoppedConversions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        # Long enough that a conversion is still writing when the signal comes.
        cls.clip = os.path.join(cls.work.name, "long clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=s=320x240:r=25:d=40", "-c:v", "mpeg4", "-q:v", "5", cls.clip],
                       check=True, timeout=120)
        cls.mp4 = profile_index("MP4 H.264 Video (*.mp4)")
        cls.mpeg2 = profile_index("DVD PAL Video (*.mpg)")

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def file_convert(self):
        return [CLI, "convert", "--profile", self.mp4, self.clip, "--output", self.out]

    def dvd_convert(self):
        return [CLI, "convert", "--profile", self.mpeg2, "--dvd", DVD, "--title", "2",
                "--output", self.out]

    def start_and_signal(self, command, signum):
        """Starts `command`, sends `signum` as soon as its partial file
        appears, and returns (exit status, stdout)."""
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None:
            if any(name.startswith(PARTIAL) for name in os.listdir(self.out)):
                process.send_signal(signum)
                break
            time.sleep(0.005)
        out, err = process.communicate(timeout=120)
        self.assertIsNotNone(process.returncode, err)
        return process.returncode, out

    def test_stop_signals_leave_no_file(self):
        # The status is the one a shell gives a command the signal ended.
        for signum, expected in ((signal.SIGTERM, 143), (signal.SIGINT, 130)):
            for name, command in (("file", self.file_convert()), ("dvd", self.dvd_convert())):
                with self.subTest(signal=signum.name, source=name):
                    status, out = self.start_and_signal(command, signum)
                    self.assertEqual(status, expected, out)
                    self.assertIn("stopped", out)
                    self.assertEqual(os.listdir(self.out), [])

    def test_a_killed_conversion_leaves_only_a_partial_file_until_the_next_run(self):
        status, _ = self.start_and_signal(self.file_convert(), signal.SIGKILL)
        self.assertEqual(status, -signal.SIGKILL)
        left = os.listdir(self.out)
        self.assertEqual(len(left), 1, left)
        self.assertTrue(left[0].startswith(PARTIAL), left)

        result = subprocess.run(self.dvd_convert(), capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        left = os.listdir(self.out)
        self.assertEqual(len(left), 1, left)
        self.assertFalse(left[0].startswith(PARTIAL), left)
        self.assertTrue(left[0].endswith(".mpg"), left)


if __name__ == "__main__":
    unittest.main()
