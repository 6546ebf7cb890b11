#!/usr/bin/env python3
"""The profiles of today's targets (the "Modern" page), converted by clivora-cli:
each writes the codec, tag, pixel format and container it names; VBR's
"Highest" gives a clearly larger file than "Lowest"; MP4 files have their index
at the front; a profile whose encoder this FFmpeg lacks is refused with the
reason.

    cli_modern_profiles_test.py CLIVORA_CLI WORKDIR

The 720p clip is made here with the ffmpeg tool (lavfi sources) into WORKDIR.
Pictures are converted at 640x360 (--set), which keeps the suite quick; the
profiles' own sizes do not change what is checked."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/bin/clivora-cli"
WORK = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/tests/cli-modern"
SMALL = ["--set", "OutWidth=640", "--set", "OutHeight=360"]

# name -> (video codec, tag, audio codec, container kind)
EXPECTED = {
    "H.264 High 1080p Phone (*.mp4)": ("h264", "avc1", "aac", "mp4"),
    "H.265 1080p (*.mp4)": ("hevc", "hvc1", "aac", "mp4"),
    "H.265 2160p (*.mp4)": ("hevc", "hvc1", "aac", "mp4"),
    "AV1 1080p (*.mp4)": ("av1", "av01", "aac", "mp4"),
    "AV1 1080p WebM (*.webm)": ("av1", None, "opus", "webm"),
    "VP9 1080p WebM (*.webm)": ("vp9", None, "opus", "webm"),
    "H.265 Source Size and Rate (*.mp4)": ("hevc", "hvc1", "aac", "mp4"),
}
# One profile of each constant-quality encoder.
QUALITY = ["H.264 High 1080p Phone (*.mp4)", "H.265 1080p (*.mp4)", "AV1 1080p (*.mp4)",
           "VP9 1080p WebM (*.webm)"]


def run(args, timeout=300):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def probe(path):
    result = run(["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", path])
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def top_level_boxes(path):
    """The four-character types of an MP4 file's top-level boxes, in order."""
    boxes = []
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        pos = 0
        while pos + 8 <= size:
            f.seek(pos)
            length, kind = struct.unpack(">I4s", f.read(8))
            if length == 1:
                length = struct.unpack(">Q", f.read(8))[0]
            elif length == 0:
                length = size - pos
            boxes.append(kind.decode("latin-1"))
            if length < 8:
                break
            pos += length
    return boxes


class ModernProfiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        # 50 fps: a rate the Smart Fit rule would turn into 23.976, so the
        # source-keeping profile shows that it keeps it.
        cls.source = os.path.join(WORK, "modern-720p50.mkv")
        if not os.path.exists(cls.source):
            partial = cls.source + ".part.mkv"
            made = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1280x720:rate=50:duration=1", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "libx264",
                        "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                        partial])
            assert made.returncode == 0, made.stderr
            os.replace(partial, cls.source)
        listing = run([CLI, "profiles", "--json"])
        assert listing.returncode == 0, listing.stderr
        cls.index = {p["name"]: p["index"] for p in json.loads(listing.stdout)}

    def convert(self, name, *flags):
        out = tempfile.mkdtemp(dir=WORK)
        self.addCleanup(shutil.rmtree, out, True)
        result = run([CLI, "convert", "--profile", str(self.index[name]), "--output", out,
                      *flags, self.source])
        self.assertEqual(result.returncode, 0, f"{name}: {result.stdout}{result.stderr}")
        files = [os.path.join(out, f) for f in os.listdir(out)]
        self.assertEqual(len(files), 1, files)
        return files[0]

    def check_output(self, name, path):
        vcodec, tag, acodec, kind = EXPECTED[name]
        info = probe(path)
        video = [s for s in info["streams"] if s["codec_type"] == "video"]
        audio = [s for s in info["streams"] if s["codec_type"] == "audio"]
        self.assertEqual(len(video), 1, name)
        self.assertEqual(video[0]["codec_name"], vcodec, name)
        self.assertEqual(video[0]["pix_fmt"], "yuv420p", name)
        self.assertEqual([a["codec_name"] for a in audio], [acodec], name)
        if kind == "mp4":
            self.assertTrue(path.endswith(".mp4"), path)
            self.assertIn("mp4", info["format"]["format_name"], name)
            self.assertEqual(video[0]["codec_tag_string"], tag, name)
            boxes = top_level_boxes(path)
            self.assertLess(boxes.index("moov"), boxes.index("mdat"), f"{name}: {boxes}")
        else:
            self.assertTrue(path.endswith(".webm"), path)
            with open(path, "rb") as f:
                self.assertIn(b"webm", f.read(64), f"{name}: not a WebM file")
        if vcodec == "h264":
            self.assertEqual(video[0]["profile"], "High", name)
        return video[0]

    def test_each_profile_writes_what_it_names(self):
        self.assertEqual(set(EXPECTED) - set(self.index), set())
        for name in EXPECTED:
            if name in QUALITY:
                continue  # converted by the quality test
            with self.subTest(profile=name):
                flags = [] if "Source" in name else SMALL
                video = self.check_output(name, self.convert(name, *flags))
                if "Source" in name:
                    self.assertEqual((video["width"], video["height"]), (1280, 720))
                    self.assertEqual(video["avg_frame_rate"], "50/1")

    def test_highest_quality_gives_a_clearly_larger_file_than_lowest(self):
        for name in QUALITY:
            with self.subTest(profile=name):
                highest = self.convert(name, "--vbr", "Highest", *SMALL)
                self.check_output(name, highest)
                lowest = self.convert(name, "--vbr", "Lowest", *SMALL)
                self.check_output(name, lowest)
                big, small = os.path.getsize(highest), os.path.getsize(lowest)
                self.assertGreater(big, 1.5 * small, f"{name}: {big} vs {small} bytes")

    def test_a_profile_whose_encoder_is_missing_is_refused_with_the_reason(self):
        folder = tempfile.mkdtemp(dir=WORK)
        self.addCleanup(shutil.rmtree, folder, True)
        cli = os.path.join(folder, "clivora-cli")
        shutil.copy2(CLI, cli)
        with open(os.path.join(os.path.dirname(CLI), "format.dat"), encoding="ascii") as f:
            text = f.read()
        with open(os.path.join(folder, "format.dat"), "w", encoding="ascii") as f:
            f.write(text.replace("<VideoEncoder>libsvtav1</VideoEncoder>",
                                 "<VideoEncoder>libnosuchav1</VideoEncoder>"))
        result = run([cli, "convert", "--profile", str(self.index["AV1 1080p (*.mp4)"]),
                      "--output", folder, self.source])
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("no libnosuchav1 encoder", result.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["clivora-cli", "format.dat"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
