#!/usr/bin/env python3
"""Footage from phones and cameras comes out as its owner saw it: a clip
turned by its display matrix is probed, converted and transcoded upright (the
ffmpeg tool's autorotation is the reference), 10-bit and 4:2:2 sources reach
a device profile's encoder as 8-bit 4:2:0, PQ HDR is tone mapped to BT.709
with the same zscale/tonemap chain the ffmpeg tool gives, interlaced files are
deinterlaced by default and progressive ones left alone, a file's second
audio track can be chosen, subtitles inside a file or beside it are burned in
(and malformed ones never crash a run), and a variable frame rate clip keeps
picture and sound together.

    cli_footage_test.py CLIVORA_CLI FIXTURES WORKDIR

FIXTURES is made by make-footage-fixtures.sh."""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/bin/clivora-cli"
FIXTURES = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/tests/fixtures/footage"
WORK = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/tests/cli-footage"
# A device profile whose encoder would keep a 10-bit source's depth.
DEVICE = "Lumia 1920x1080 H.264 (*.mp4)"


def run(args, timeout=300):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def fixture(name):
    return os.path.join(FIXTURES, name)


def streams(path, kind):
    result = run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path])
    assert result.returncode == 0, result.stderr
    return [s for s in json.loads(result.stdout)["streams"] if s["codec_type"] == kind]


def gray_frame(path, at=0.4, extra_filters=None, width=None):
    """The picture shown at `at` seconds as 8-bit luma rows (width, height,
    bytes); outputs differ in frame rate, so pictures are found by time.
    `width` is the picture's after `extra_filters`, when they change it."""
    video = streams(path, "video")[0]
    chain = f"select=gte(t\\,{at})"
    if extra_filters:
        chain = extra_filters + "," + chain
    result = subprocess.run(["ffmpeg", "-v", "error", "-noautorotate", "-i", path, "-vf",
                             chain + ",format=gray", "-frames:v", "1", "-f", "rawvideo", "-"],
                            capture_output=True, timeout=120)
    assert result.returncode == 0, result.stderr
    data = result.stdout
    width = width or video["width"]
    height = len(data) // width
    return width, height, data


def psnr(a, b):
    assert len(a) == len(b), (len(a), len(b))
    mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def display_matrix(stream):
    return [d for d in stream.get("side_data_list", []) if d.get("side_data_type") == "Display Matrix"]


class Footage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        listing = run([CLI, "profiles", "--json"])
        assert listing.returncode == 0, listing.stderr
        cls.index = {p["name"]: p["index"] for p in json.loads(listing.stdout)}

    def workdir(self):
        folder = tempfile.mkdtemp(dir=WORK)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def probe(self, name):
        result = run([CLI, "probe", "--json", fixture(name)])
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)[0]

    def options(self, name, *flags):
        result = run([CLI, "options", "--profile", str(self.index[DEVICE]), fixture(name),
                      "--json", *flags])
        self.assertEqual(result.returncode, 0, result.stderr)
        made = json.loads(result.stdout)
        return made["input"]["options"], made["output"]["options"]

    def convert(self, name, *flags):
        out = self.workdir()
        result = run([CLI, "convert", "--profile", str(self.index[DEVICE]), "--output", out,
                      *flags, fixture(name)])
        self.assertEqual(result.returncode, 0, f"{name}: {result.stdout}{result.stderr}")
        files = [os.path.join(out, f) for f in os.listdir(out)]
        self.assertEqual(len(files), 1, files)
        return files[0]

    def ffmpeg(self, *args):
        out = os.path.join(self.workdir(), "reference.mp4")
        result = run(["ffmpeg", "-v", "error", "-nostdin", "-y", *args, out])
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    # ---------------------------------------------------------------- rotation

    def test_a_turned_clip_is_probed_with_its_shown_size(self):
        item = self.probe("rotated.mp4")
        self.assertEqual((item["SourceWidth"], item["SourceHeight"]), (180, 320))
        self.assertAlmostEqual(float(item["SourceAspectText"]), 0.5625, places=4)
        self.assertIn(item["SourceRotation"], (90, 270))
        upright = self.probe("upright.mp4")
        self.assertEqual((upright["SourceWidth"], upright["SourceHeight"]), (320, 180))
        self.assertEqual(upright["SourceRotation"], 0)

    def test_transcode_turns_like_the_ffmpeg_tool_and_noautorotate_keeps_the_matrix(self):
        for flags in ([], ["-noautorotate"]):
            with self.subTest(input_options=flags):
                ours = os.path.join(self.workdir(), "ours.mp4")
                result = run([CLI, "transcode", "--input", fixture("rotated.mp4"),
                              "--input-options", " ".join(flags), "--output", ours,
                              "--output-options", "-c:v libx264"])
                self.assertEqual(result.returncode, 0, result.stderr)
                reference = self.ffmpeg(*flags, "-i", fixture("rotated.mp4"), "-c:v", "libx264")
                mine, theirs = streams(ours, "video")[0], streams(reference, "video")[0]
                self.assertEqual((mine["width"], mine["height"]),
                                 (theirs["width"], theirs["height"]))
                self.assertEqual(bool(display_matrix(mine)), bool(display_matrix(theirs)))
                self.assertGreater(psnr(gray_frame(ours)[2], gray_frame(reference)[2]), 35)
        self.assertEqual((mine["width"], mine["height"]), (320, 180))  # kept as stored
        # A stream copy cannot turn the pictures: it keeps the matrix that does.
        copied = os.path.join(self.workdir(), "copied.mp4")
        result = run([CLI, "transcode", "--input", fixture("rotated.mp4"), "--output", copied,
                      "--output-options", "-c:v copy -c:a copy"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(display_matrix(streams(copied, "video")[0]))

    def test_convert_turns_before_it_pads_and_scales(self):
        self.assertIn("-noautorotate", self.options("rotated.mp4")[0])
        # The upright picture as the ffmpeg tool shows it, for comparison.
        shown = self.ffmpeg("-i", fixture("rotated.mp4"), "-c:v", "libx264", "-an")
        # A portrait frame: filled.
        portrait = self.convert("rotated.mp4", "--set", "OutWidth=180", "--set", "OutHeight=320")
        video = streams(portrait, "video")[0]
        self.assertEqual((video["width"], video["height"]), (180, 320))
        self.assertEqual(display_matrix(video), [])
        self.assertGreater(psnr(gray_frame(portrait)[2], gray_frame(shown)[2]), 30)
        # A landscape frame: upright, pillarboxed.
        landscape = self.convert("rotated.mp4", "--set", "OutWidth=320", "--set", "OutHeight=180")
        width, height, rows = gray_frame(landscape)
        self.assertEqual((width, height), (320, 180))
        column = lambda x: sum(rows[y * width + x] for y in range(height)) / height
        self.assertLess(column(5), 20)  # the bars
        self.assertLess(column(width - 6), 20)
        self.assertGreater(column(width // 2), 40)  # the picture
        # Its middle is the upright picture, scaled into the frame.
        pic_w = round(180 * 180 / 320 / 2) * 2
        left = (width - pic_w) // 2
        middle = bytes(rows[y * width + x] for y in range(height) for x in range(left + 4, left + pic_w - 4))
        ref_w, ref_h, ref = gray_frame(shown, extra_filters=f"scale={pic_w}:180", width=pic_w)
        expected = bytes(ref[y * ref_w + x] for y in range(ref_h) for x in range(4, pic_w - 4))
        self.assertGreater(psnr(middle, expected), 22)

    # ---------------------------------------------------------------- depth and HDR

    def test_ten_bit_and_422_sources_reach_a_device_encoder_as_8_bit_420(self):
        self.assertIn("-pix_fmt yuv420p", self.options("hi422.mkv")[1])
        self.assertNotIn("-pix_fmt", self.options("upright.mp4")[1])
        video = streams(self.convert("hi422.mkv", "--set", "OutWidth=320", "--set",
                                     "OutHeight=180"), "video")[0]
        self.assertEqual((video["pix_fmt"], video["profile"]), ("yuv420p", "High"))

    def test_pq_is_tone_mapped_like_the_ffmpeg_tool_and_tagged_bt709(self):
        item = self.probe("pq.mp4")
        self.assertEqual((item["SourceHdr"], item["SourcePixelFormat"]), (1, "yuv420p10le"))
        output_options = self.options("pq.mp4", "--set", "OutWidth=320", "--set",
                                      "OutHeight=180")[1]
        self.assertIn("tonemap=tonemap=hable", output_options)
        self.assertIn("peak=40", output_options)  # 4000 nits from the mastering metadata
        converted = self.convert("pq.mp4", "--set", "OutWidth=320", "--set", "OutHeight=180")
        video = streams(converted, "video")[0]
        self.assertEqual((video["pix_fmt"], video["profile"]), ("yuv420p", "High"))
        self.assertEqual((video.get("color_primaries"), video.get("color_transfer"),
                          video.get("color_space")), ("bt709", "bt709", "bt709"))
        chain = ("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                 "tonemap=tonemap=hable:desat=0:peak=40,zscale=t=bt709:m=bt709:r=tv,format=yuv420p")
        reference = self.ffmpeg("-i", fixture("pq.mp4"), "-vf", chain, "-c:v", "libx264", "-an")
        self.assertGreater(psnr(gray_frame(converted)[2], gray_frame(reference)[2]), 33)

    # ---------------------------------------------------------------- interlacing

    def test_interlaced_files_are_deinterlaced_by_default_progressive_ones_not(self):
        self.assertTrue(self.probe("interlaced.mpg")["SourceInterlaced"])
        self.assertFalse(self.probe("progressive.mpg")["SourceInterlaced"])
        self.assertIn("yadif", self.options("interlaced.mpg")[1])
        self.assertNotIn("yadif", self.options("progressive.mpg")[1])
        converted = self.convert("interlaced.mpg", "--set", "OutWidth=320", "--set",
                                 "OutHeight=240")
        reference = self.ffmpeg("-i", fixture("interlaced.mpg"), "-vf", "yadif", "-c:v",
                                "libx264", "-an")
        combed = self.ffmpeg("-i", fixture("interlaced.mpg"), "-c:v", "libx264", "-an")
        mine = gray_frame(converted)[2]
        self.assertGreater(psnr(mine, gray_frame(reference)[2]),
                           psnr(mine, gray_frame(combed)[2]) + 1)


    # ---------------------------------------------------------------- audio tracks

    def test_the_default_flagged_track_is_converted_and_another_can_be_chosen(self):
        self.assertEqual(self.probe("two-tracks.mkv")["SourceChannels"], 1)  # the flagged one
        for flags, channels in (([], 1), (["--audio-track", "1"], 2), (["--audio-track", "2"], 1)):
            with self.subTest(flags=flags):
                converted = self.convert("two-tracks.mkv", "--set", "OutWidth=320", "--set",
                                         "OutHeight=180", "--set", "OutChannels=-1", *flags)
                audio = streams(converted, "audio")
                self.assertEqual(len(audio), 1)
                self.assertEqual(audio[0]["channels"], channels)
                self.assertEqual(len(streams(converted, "video")), 1)
        result = run([CLI, "convert", "--profile", str(self.index[DEVICE]), "--output",
                      self.workdir(), "--audio-track", "3", fixture("two-tracks.mkv")])
        self.assertEqual(result.returncode, 2)
        self.assertIn("has no audio track 3 (it has 2)", result.stderr)

    # ---------------------------------------------------------------- subtitles

    def burned_difference(self, name, *flags, at=0.4):
        """How far the converted pictures lie from the same without subtitles."""
        size = ["--set", "OutWidth=320", "--set", "OutHeight=180"]
        plain = gray_frame(self.convert(name, *size, "--set", "SubtitleIndex=1"), at)[2]
        return psnr(gray_frame(self.convert(name, *size, *flags), at)[2], plain)

    def test_subtitles_beside_or_inside_a_file_are_burned_in(self):
        output = self.options("subtitled.mp4", "--subtitle-file", fixture("subtitled.srt"))[1]
        self.assertIn("subtitles=filename=", output)
        self.assertIn(" -sn", output)
        # Found beside the video, by name after the two fixed entries: the
        # language one, then its own name.
        for index, name in ((2, "subtitled.de.srt"), (3, "subtitled.srt")):
            self.assertIn(name, self.options("subtitled.mp4", "--set", f"SubtitleIndex={index}")[1])
        self.assertLess(self.burned_difference("subtitled.mp4", "--set", "SubtitleIndex=3"), 40)
        self.assertLess(self.burned_difference("text-subs.mkv", "--subtitle-track", "1"), 40)
        self.assertIn("si=0", self.options("text-subs.mkv", "--subtitle-track", "1")[1])
        # A picture subtitle stream inside a file is laid over the picture,
        # from the start of its cue (0.2 s) although a program stream carries
        # it half a second after the pictures of that time.
        for at in (0.3, 1.0):
            with self.subTest(at=at):
                self.assertLess(
                    self.burned_difference("picture-subs.mpg", "--subtitle-track", "1", at=at),
                    40)
        result = run([CLI, "options", "--profile", str(self.index[DEVICE]),
                      fixture("text-subs.mkv"), "--subtitle-track", "2"])
        self.assertEqual(result.returncode, 2)
        self.assertIn("has no subtitle track 2", result.stderr)

    def test_malformed_subtitle_files_skip_cues_or_fail_with_a_reason(self):
        folder = self.workdir()
        bad = {
            "times.srt": b"1\n00:00:xx,000 --> 00:00:01,000\nbroken\n\n2\n00:00:00,100 --> "
                         b"00:00:00,900\nfine\n",
            "binary.srt": bytes(range(256)) * 64,
            "long.srt": b"1\n00:00:00,000 --> 00:00:01,000\n" + b"x" * (10 << 20) + b"\n",
            "latin1.srt": "1\n00:00:00,000 --> 00:00:01,000\nGr\u00fc\u00dfe\n".encode("latin-1"),
        }
        for name, data in bad.items():
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            with self.subTest(subtitles=name):
                out = self.workdir()
                result = run([CLI, "convert", "--profile", str(self.index[DEVICE]), "--output",
                              out, "--set", "OutWidth=320", "--set", "OutHeight=180",
                              "--subtitle-file", path, fixture("subtitled.mp4")])
                self.assertIn(result.returncode, (0, 1), result.stderr)  # no crash
                if result.returncode != 0:
                    self.assertRegex(result.stdout + result.stderr, r"subtitle|Subtitle|" + name)

    # ---------------------------------------------------------------- variable frame rate

    def test_a_variable_rate_clip_keeps_picture_and_sound_together(self):
        converted = self.convert("vfr.mkv", "--set", "OutWidth=320", "--set", "OutHeight=180")
        video, audio = streams(converted, "video")[0], streams(converted, "audio")[0]
        frame = 1 / eval(video["avg_frame_rate"])
        result = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                      "csv=p=0", fixture("vfr.mkv")])
        source_duration = float(result.stdout)
        self.assertLess(abs(float(video["duration"]) - source_duration), frame + 0.001)
        self.assertLess(abs(float(video["duration"]) - float(audio["duration"])), 0.040)


if __name__ == "__main__":
    unittest.main(verbosity=2)
