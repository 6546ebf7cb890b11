#!/usr/bin/env python3
"""clivora-cli probe: the items made from files, the skipped files, usage errors.

Usage: cli_probe_test.py CLIVORA_CLI MEDIA_FIXTURE_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

FIXTURES = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/media"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

ITEM_KEYS = {"SourceFile", "DurationUs", "DurationText", "SourceSizeText", "SourceWidth",
             "SourceHeight", "SourceBitRate", "SourceVideoCodec", "SourceAudioCodec",
             "SourceFrameRate", "SourceSampleRate", "SourceAudioBitRate", "SourceChannels",
             "SourceAspectText", "SourceFormat", "SourcePixelFormat", "SourceRotation",
             "SourceInterlaced", "SourceHdr", "OutputName"}


def fixture(name):
    return os.path.join(FIXTURES, name)


def run(*args):
    return subprocess.run([CLI, "probe", *args], capture_output=True, text=True, timeout=120)


class ProbeCommand(unittest.TestCase):
    def test_json_rows_for_accepted_and_skipped_files(self):
        files = [fixture("h264_aac.mp4"), fixture("audio_only.mp3"),
                 fixture("name with blanks äöü.mp4"), fixture("h264_aac.mp4"),
                 fixture("zero_bytes.avi"), fixture("one_frame_40ms.avi")]
        result = run("--json", *files)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = json.loads(result.stdout)
        self.assertEqual(len(rows), len(files))

        first, audio, blanks, duplicate, empty, still = rows
        for item in (first, blanks):
            self.assertEqual(set(item), ITEM_KEYS)
        self.assertEqual(first["SourceFile"], files[0])
        self.assertEqual((first["SourceWidth"], first["SourceHeight"]), (640, 360))
        self.assertEqual(first["SourceVideoCodec"], "h264")
        self.assertEqual(first["SourceAudioCodec"], "aac")
        self.assertEqual(first["SourceFrameRate"], 30)
        self.assertEqual(first["SourceSampleRate"], 48000)
        self.assertEqual(first["SourceChannels"], 2)
        self.assertEqual(first["SourceAspectText"], "1.77777777777778")
        self.assertEqual(first["DurationUs"], 3000000)
        self.assertEqual(first["DurationText"], "00:00:03")
        self.assertEqual(first["SourceFormat"], "MP4")
        self.assertRegex(first["SourceSizeText"], r"^\d+\.\d\d KB$")
        self.assertEqual(first["SourceBitRate"] % 1000, 0)
        # Skipped files take no number: the second accepted file is item 2.
        self.assertEqual(first["OutputName"], "h264_aac_mp4_Output_1")
        self.assertEqual(blanks["OutputName"], "name with blanks äöü_mp4_Output_2")
        self.assertEqual(blanks["SourceFile"], files[2])

        self.assertEqual(audio, {"file": files[1], "skipped": "no picture at 0.1 s"})
        self.assertEqual(duplicate, {"file": files[3], "skipped": "already in the list"})
        self.assertEqual(empty, {"file": files[4], "skipped": "cannot open"})
        self.assertEqual(still, {"file": files[5], "skipped": "duration 00:00:00.040"})

    def test_file_without_audio_reports_minus_one(self):
        result = run(fixture("video_only.mp4"), "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        (item,) = json.loads(result.stdout)
        self.assertEqual(item["SourceAudioCodec"], "")
        self.assertEqual((item["SourceSampleRate"], item["SourceChannels"],
                          item["SourceAudioBitRate"]), (-1, -1, -1))

    def test_json_stays_valid_for_names_that_are_not_utf8(self):
        with tempfile.TemporaryDirectory() as folder:
            name = os.path.join(os.fsencode(folder), b"bad \xff\xc3( name.mp4")
            shutil.copyfile(fixture("h264_aac.mp4"), name)
            result = subprocess.run([CLI, "probe", "--json", name], capture_output=True,
                                    timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            (item,) = json.loads(result.stdout.decode("utf-8"))
            self.assertTrue(item["SourceFile"].endswith("bad \ufffd\ufffd( name.mp4"),
                            item["SourceFile"])

    def test_json_of_a_very_slow_frame_rate_is_plain_decimals(self):
        with tempfile.TemporaryDirectory() as folder:
            clip = os.path.join(folder, "slow.mkv")
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            "color=c=red:s=64x48:r=1/20000", "-frames:v", "3", "-c:v", "libx264",
                            "-preset", "ultrafast", clip], check=True, timeout=60)
            result = run("--json", clip)
            self.assertEqual(result.returncode, 0, result.stderr)
            (item,) = json.loads(result.stdout)
            self.assertAlmostEqual(item["SourceFrameRate"], 1 / 20000)
            self.assertNotIn("e", result.stdout.split('"SourceFrameRate": ')[1].split(",")[0])

    def test_plain_listing(self):
        result = run(fixture("avi_mpeg4_mp3.avi"), fixture("random_bytes.mp4"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("avi_mpeg4_mp3.avi", result.stdout)
        self.assertIn("640x480", result.stdout)
        self.assertIn("random_bytes.mp4: skipped (cannot open)", result.stdout)

    def test_usage_errors_exit_2(self):
        for args in ([], ["--json"], ["--frobnicate", fixture("h264_aac.mp4")]):
            result = run(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertEqual(result.stdout, "")
            self.assertIn("usage", result.stderr)


if __name__ == "__main__":
    unittest.main()
