#!/usr/bin/env python3
"""clivora-cli dvd-titles, dvd-load and convert --dvd on the test DVDs: the
titles as the plug-in reports them, the items loading makes of them, sources
without titles, and titles converted with a
chapter range, a chosen audio stream, a burned-in subtitle and deinterlacing,
or from the first chapter that opens on a disc whose title starts unreadable.

Usage: cli_dvd_test.py CLIVORA_CLI DVD_FIXTURE_DIR WORK_DIR
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import unittest

WORK = sys.argv.pop(3) if len(sys.argv) > 3 else "build/tests/cli-dvd"
FIXTURES = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/dvd"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

FOLDER = os.path.join(FIXTURES, "disc")
ISO = os.path.join(FIXTURES, "disc.iso")
NO_TITLES = "No DVD title(s) found. Maybe not a valid DVD."

# What make-dvd-fixtures.sh authors.
TITLES = [
    {"index": 0, "titleNumber": 1, "duration": 4, "width": 352, "height": 288, "aspect": 0,
     "chapterCount": 3,
     "audio": [{"id": 0x80, "channels": 6, "language": "en"},
               {"id": 0x81, "channels": 2, "language": "fr"}],
     "subtitles": [{"id": 0x20, "language": "de"}]},
    {"index": 1, "titleNumber": 2, "duration": 6, "width": 720, "height": 576, "aspect": 1,
     "chapterCount": 2, "audio": [{"id": 0x80, "channels": 2, "language": "it"}],
     "subtitles": []},
    {"index": 2, "titleNumber": 3, "duration": 2, "width": 352, "height": 288, "aspect": 0,
     "chapterCount": 1, "audio": [{"id": 0xC0, "channels": 2, "language": "???"}],
     "subtitles": []},
    {"index": 3, "titleNumber": 4, "duration": 3, "width": 352, "height": 288, "aspect": 0,
     "chapterCount": 3, "audio": [{"id": 0xC0, "channels": 2, "language": "???"}],
     "subtitles": []},
]


def image_with_unreadable_first_chapter(work):
    """An image of the test disc whose title 1 cannot be read at its start:
    its first and last cells trade places in the title set's tables (both
    copies), and the image ends where the last cell, now played first,
    begins. Chapters 2 and 3 still read."""
    disc = os.path.join(work, "disc")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(FOLDER, disc)
    for name in ("VTS_01_0.IFO", "VTS_01_0.BUP"):
        path = os.path.join(disc, "VIDEO_TS", name)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        pgcit = struct.unpack(">I", data[0xCC:0xD0])[0] * 2048
        pgc = pgcit + struct.unpack(">I", data[pgcit + 12:pgcit + 16])[0]
        count = data[pgc + 3]
        table = pgc + struct.unpack(">H", data[pgc + 0xE8:pgc + 0xEA])[0]
        first = bytes(data[table:table + 24])
        last = bytes(data[table + 24 * (count - 1):table + 24 * count])
        data[table:table + 24], data[table + 24 * (count - 1):table + 24 * count] = last, first
        moved = struct.unpack(">I", last[8:12])[0]  # its first sector in the title's VOBs
        with open(path, "wb") as f:
            f.write(data)
    image = os.path.join(work, "disc.iso")
    subprocess.run(["genisoimage", "-quiet", "-dvd-video", "-V", "CLIVORA DISC", "-o", image,
                    disc], check=True, timeout=120)
    listing = subprocess.run(["isoinfo", "-l", "-i", image], capture_output=True, text=True,
                             check=True, timeout=60).stdout
    extent = next(int(line.split("[")[1].split()[0]) for line in listing.splitlines()
                  if "VTS_01_1.VOB" in line)
    os.truncate(image, (extent + moved) * 2048)
    return image


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=300)


def mpeg2_profile():
    """The catalogue's 720x576 MPEG-2 profile: the picture keeps its detail."""
    profiles = json.loads(cli("profiles", "--json").stdout)
    for p in profiles:
        if (p["extension"], p["videoEncoder"], p["width"], p["height"]) == \
                (".mpg", "mpeg2video", 720, 576):
            return str(p["index"])
    raise AssertionError("no 720x576 MPEG-2 profile in the catalogue")


def ffmpeg_raw(path, *args):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", *args[:2], "-i", path, *args[2:],
                           "-"], capture_output=True, check=True, timeout=120).stdout


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames,r_frame_rate",
                          "-of", "json", path], capture_output=True, text=True, check=True)
    stream = json.loads(out.stdout)["streams"][0]
    num, den = stream["r_frame_rate"].split("/")
    return int(stream["nb_read_frames"]) * int(den) / int(num)


def tone(path):
    """Frequency of the output's sound from its zero crossings, in Hz."""
    raw = ffmpeg_raw(path, "-ss", "0.5", "-ac", "1", "-ar", "48000", "-t", "1.5",
                     "-f", "s16le")
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(samples) / 48000)


def picture(path, seconds):
    """The 720x576 luma plane of the picture at `seconds`."""
    return ffmpeg_raw(path, "-ss", str(seconds), "-frames:v", "1", "-f", "rawvideo",
                      "-pix_fmt", "gray")


def mean(plane, x0, y0, x1, y1, width=720):
    values = [plane[y * width + x] for y in range(y0, y1) for x in range(x0, x1)]
    return sum(values) / len(values)


def combing(plane, width=720, height=576):
    """How far each odd line lies from the middle of its neighbours: the
    teeth of two fields that show different moments."""
    total = 0
    for y in range(1, height - 1, 2):
        row, up, down = y * width, (y - 1) * width, (y + 1) * width
        for x in range(0, width, 2):
            total += abs(plane[row + x] - (plane[up + x] + plane[down + x]) / 2)
    return total / ((height // 2) * (width // 2))


class DvdTitles(unittest.TestCase):
    def test_json_lists_every_title_with_its_streams(self):
        for source, label in ((FOLDER, ""), (ISO, "CLIVORA DISC")):
            with self.subTest(source=source):
                result = cli("dvd-titles", source, "--json")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(json.loads(result.stdout), {"label": label, "titles": TITLES})

    def test_text_lists_the_same(self):
        result = cli("dvd-titles", ISO)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "label: CLIVORA DISC")
        self.assertEqual(lines[1], "title 1 (index 0): 4 s, 352x288, aspect 0 TV(4:3), 3 chapter(s)")
        self.assertEqual(lines[2:5], ["  audio    0x80 6 ch en", "  audio    0x81 2 ch fr",
                                      "  subtitle 0x20 de"])
        self.assertIn("title 2 (index 1): 6 s, 720x576, aspect 1 HDTV(16:9), 2 chapter(s)", lines)
        self.assertIn("  audio    0xc0 2 ch ???", lines)

    def test_sources_without_titles(self):
        for extra in ((), ("--json",)):
            with self.subTest(extra=extra):
                result = cli("dvd-titles", os.path.join(FIXTURES, "notdvd"), *extra)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, NO_TITLES + "\n")
                # A source that is not there is an input error, said on stderr.
                missing = os.path.join(FIXTURES, "missing")
                result = cli("dvd-titles", missing, *extra)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn(missing + ": No such file or directory", result.stderr)

    def test_usage_errors(self):
        for args in ((), ("--json",), (FOLDER, ISO)):
            with self.subTest(args=args):
                self.assertEqual(cli("dvd-titles", *args).returncode, 2)


TWINS_ISO = os.path.join(FIXTURES, "twins.iso")
TWINS = os.path.join(FIXTURES, "twins")
ITEM_KEYS = ["position", "titleNumber", "checked", "durationUs", "outputName", "sourceBitRate",
             "sourceAudioBitRate", "sourceFrameRate", "sourceSampleRate", "sourceChannels",
             "sourceAspectText", "sourceSizeText", "outputSizeText", "audioId", "audioChannels",
             "fromChapter", "toChapter"]


def size_text(audio, video, duration_us):
    megabytes = duration_us / 1e6 * (audio / 1000 / 8 + video / 1000 / 8) / 1000
    return "%.1f GB" % (megabytes / 1000) if megabytes >= 1000 else "%.1f MB" % megabytes


def load(*args):
    result = cli("dvd-load", *args, "--json")
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


class DvdLoad(unittest.TestCase):
    def test_all_movies_from_the_image(self):
        items = load(TWINS_ISO, "--profile", "53")
        for item in items:
            self.assertEqual(list(item), ITEM_KEYS)
        picked = [(i["position"], i["titleNumber"], i["checked"], i["durationUs"], i["outputName"],
                   i["audioId"], i["audioChannels"], i["sourceChannels"], i["sourceAudioBitRate"],
                   i["fromChapter"], i["toChapter"]) for i in items]
        self.assertEqual(picked, [
            (0, 1, False, 2000000, "MY_DVD_1_Title1", 0x80, 1, 1, 128000, 1, 1),
            (1, 2, True, 3000000, "MY_DVD_1_Title2", 0x80, 2, 2, 128000, 1, 1),
            (2, 3, True, 3000000, "MY_DVD_1_Title3", 0x80, 2, 6, 384000, 1, 2)])
        # The noisy title (near 8.9 Mbit/s) is stored at the cap.
        self.assertEqual(items[1]["sourceBitRate"], 7500000)
        for item in items:
            self.assertEqual((item["sourceFrameRate"], item["sourceSampleRate"]), (25, 48000))
            self.assertEqual(item["sourceSizeText"], size_text(
                item["sourceAudioBitRate"], item["sourceBitRate"], item["durationUs"]))
            # Profile 53 (libx264, Smart Fit video, 128 kbit/s audio): 80 % of the source.
            self.assertEqual(item["outputSizeText"], size_text(
                128000, round(item["sourceBitRate"] * 0.8), item["durationUs"]))

    def test_main_movie_from_the_folder(self):
        items = load(TWINS, "--main-movie")
        self.assertEqual([(i["position"], i["titleNumber"], i["checked"], i["outputName"])
                          for i in items], [(0, 2, True, "_Title2"), (1, 3, True, "_Title3")])
        items = load(FOLDER, "--main-movie")
        self.assertEqual([(i["titleNumber"], i["outputName"], i["toChapter"]) for i in items],
                         [(2, "_Title2", 2)])

    def test_text_shows_the_list(self):
        result = cli("dvd-load", ISO)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1. [ ] CLIVORA DISC_Title1  title 1, 00:00:04, chapters 1-3",
                      result.stdout)
        self.assertIn("2. [x] CLIVORA DISC_Title2  title 2, 00:00:06, chapters 1-2",
                      result.stdout)

    def test_no_titles_and_usage_errors(self):
        for extra in ((), ("--json",), ("--main-movie",)):
            with self.subTest(extra=extra):
                result = cli("dvd-load", os.path.join(FIXTURES, "notdvd"), *extra)
                self.assertEqual((result.returncode, result.stdout), (1, NO_TITLES + "\n"))
        for args in ((), ("--json",), (ISO, "--profile"), (ISO, "--profile", "x"),
                     (ISO, "--profile", "100000"), (ISO, TWINS), (ISO, "--all")):
            with self.subTest(args=args):
                self.assertEqual(cli("dvd-load", *args).returncode, 2)


class ConvertDvd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = mpeg2_profile()
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def convert(self, name, source, title, *flags):
        folder = os.path.join(WORK, name)
        os.makedirs(folder, exist_ok=True)
        result = cli("convert", "--profile", self.profile, "--dvd", source, "--title", str(title),
                     "--output", folder, *flags)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        files = os.listdir(folder)
        self.assertEqual(len(files), 1, files)
        return os.path.join(folder, files[0])

    def test_a_chapter_range_lasts_as_long_as_its_chapters(self):
        # Chapters of title 1 start at 0, 1.44 and 2.88 s; title 2 at 0 and 2.88 s.
        for name, source, title, chapters, seconds in (
                ("range23", ISO, 1, "2-3", 2.56), ("range11", FOLDER, 1, "1-1", 1.44),
                ("whole2", FOLDER, 2, None, 6.0), ("range22", ISO, 2, "2-2", 3.12)):
            with self.subTest(name=name):
                flags = ("--chapters", chapters) if chapters else ()
                output = self.convert(name, source, title, *flags)
                self.assertAlmostEqual(duration(output), seconds, delta=0.2)
        # The output is named after the cleaned volume label and the title.
        self.assertEqual(os.path.basename(self.convert("named", ISO, 3)), "CLIVORA DISC_Title3.mpg")

    def test_the_chosen_audio_stream_is_heard(self):
        for audio, hertz in (("0x80", 440), ("0x81", 1000), (None, 440)):
            with self.subTest(audio=audio):
                flags = ("--audio", audio) if audio else ()
                output = self.convert("audio-%s" % audio, FOLDER, 1, *flags)
                self.assertAlmostEqual(tone(output), hertz, delta=hertz * 0.03)

    def test_the_chosen_subtitle_is_burned_into_the_picture(self):
        # The white bar lies at y 220-259 of 352x288 (from 1.0 to 3.5 s) on dark
        # blue; the profile pads the picture to 352x304 and scales it to 720x576.
        plain = picture(self.convert("nosub", ISO, 1), 2.0)
        burned = picture(self.convert("sub", ISO, 1, "--subtitle", "0x20"), 2.0)
        self.assertLess(mean(plain, 150, 450, 550, 500), 100)
        self.assertGreater(mean(burned, 150, 450, 550, 500), 200)
        # Away from the bar the pictures agree.
        self.assertAlmostEqual(mean(burned, 150, 100, 550, 300), mean(plain, 150, 100, 550, 300),
                               delta=3)
        # After its end the bar is gone.
        later = picture(os.path.join(WORK, "sub", os.listdir(os.path.join(WORK, "sub"))[0]), 3.8)
        self.assertLess(mean(later, 150, 450, 550, 500), 100)

    def test_deinterlacing_removes_the_combing_of_moving_bars(self):
        woven = combing(picture(self.convert("interlaced", FOLDER, 2), 3.0))
        smooth = combing(picture(self.convert("deinterlaced", FOLDER, 2, "--deinterlace"), 3.0))
        self.assertGreater(woven, 2.0)
        self.assertLess(smooth, woven / 4)

    def test_a_title_whose_first_chapter_does_not_open_converts_from_the_next(self):
        # As the window does: the run looks for the first chapter that opens.
        image = image_with_unreadable_first_chapter(os.path.join(WORK, "damaged"))
        folder = os.path.join(WORK, "from-chapter-2")
        os.makedirs(folder, exist_ok=True)
        result = cli("convert", "--profile", self.profile, "--dvd", image, "--title", "1",
                     "--output", folder)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("FromChapter=2,ToChapter=3,", result.stdout)
        self.assertEqual(os.listdir(folder), ["CLIVORA DISC_Title1.mpg"])

    def test_refused_choices(self):
        for flags in (("--title", "5"), ("--title", "1", "--chapters", "3-2"),
                      ("--title", "1", "--chapters", "1-4"), ("--title", "1", "--audio", "0x82"),
                      ("--title", "2", "--subtitle", "0x20"), ("--title", "1", "--angle", "2")):
            with self.subTest(flags=flags):
                result = cli("convert", "--profile", self.profile, "--dvd", FOLDER,
                             "--output", WORK, *flags)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        result = cli("convert", "--profile", self.profile, "--dvd",
                     os.path.join(FIXTURES, "notdvd"), "--title", "1", "--output", WORK)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, NO_TITLES + "\n")


if __name__ == "__main__":
    unittest.main()
