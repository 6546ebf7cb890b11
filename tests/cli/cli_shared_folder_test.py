#!/usr/bin/env python3
"""Two clivora-cli convert runs into one folder that chose the same output
names: both are held after they named their outputs, so that each finishes
its files while the other has already taken the names. Every output is
kept under a name of its own and each run reports the name it wrote.

Usage: cli_shared_folder_test.py CLIVORA_CLI MEDIA_FIXTURE_DIR
"""
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

FIXTURES = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/media"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

SOURCES = ["h264_aac.mp4", "avi_mpeg4_mp3.avi", "video_only.mp4"]


def profile_index(name):
    result = subprocess.run([CLI, "profiles", "--json"], capture_output=True, text=True,
                            timeout=60, check=True)
    return next(str(p["index"]) for p in json.loads(result.stdout) if p["name"] == name)


def wait_for_line(process, prefix, timeout=60):
    """Reads the process's output up to the line starting with `prefix`;
    returns the lines read. The pipe is unbuffered, so nothing past that line
    is read ahead and hidden from a later communicate()."""
    lines = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 0.5)
        if not ready:
            continue
        line = process.stdout.readline().decode()
        if not line:
            break
        lines.append(line)
        if line.startswith(prefix):
            return lines
    raise AssertionError("no line %r in %r" % (prefix, lines))


class SharedOutputFolder(unittest.TestCase):
    def test_two_runs_with_the_same_names_keep_every_output(self):
        mp4 = profile_index("MP4 H.264 Video (*.mp4)")
        with tempfile.TemporaryDirectory() as out:
            command = [CLI, "convert", "--profile", mp4, "--output", out]
            command += [os.path.join(FIXTURES, name) for name in SOURCES]
            runs, early = [], []
            for _ in range(2):
                process = subprocess.Popen(command, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, bufsize=0)
                runs.append(process)
                # Its names are chosen once it says how many tasks run; nothing
                # is written under them yet.
                early.append(wait_for_line(process, "Running "))
                process.send_signal(signal.SIGSTOP)
            for process in runs:
                process.send_signal(signal.SIGCONT)
            reported = []
            for process, first in zip(runs, early):
                rest, err = process.communicate(timeout=300)
                text = "".join(first) + rest.decode()
                self.assertEqual(process.returncode, 0, text + err.decode())
                reported += re.findall(r": finished (.*)$", text, re.M)

            self.assertEqual(len(reported), 2 * len(SOURCES), reported)
            self.assertEqual(len(set(reported)), len(reported), reported)
            self.assertEqual(sorted(os.path.join(out, f) for f in os.listdir(out)),
                             sorted(reported))
            for name in reported:
                self.assertGreater(os.path.getsize(name), 0, name)
            # Both runs planned the same names; the second of each pair took
            # the next free one.
            self.assertTrue(any("_(new_" in name for name in reported), reported)


if __name__ == "__main__":
    unittest.main()
