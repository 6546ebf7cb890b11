#!/usr/bin/env python3
"""clivora-cli with careless or hostile input: two items of a batch that would
write the same file, names too long for the file system, a file whose
container announces no duration, settings values with a NUL byte, catalogue
values out of range and --set values that break the same rules.

Usage: cli_hostile_input_test.py CLIVORA_CLI MEDIA_FIXTURE_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

FIXTURES = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/media"
CLI = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli")

AVI = os.path.join(FIXTURES, "avi_mpeg4_mp3.avi")  # 640x480
MP4 = os.path.join(FIXTURES, "h264_aac.mp4")  # 640x360, 3 s


def run(*args, cli=CLI):
    return subprocess.run([cli, *args], capture_output=True, text=True, timeout=300)


def probe(path, entry):
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", entry, "-of", "csv=p=0",
                             path], capture_output=True, text=True, timeout=60, check=True)
    return result.stdout.strip()


def profile_index(name):
    profiles = json.loads(run("profiles", "--json").stdout)
    return str(next(p["index"] for p in profiles if p["name"] == name))


class HostileInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mp4 = profile_index("MP4 H.264 Video (*.mp4)")

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.work = self.dir.name
        self.out = os.path.join(self.work, "out")
        os.mkdir(self.out)
        # The runs' settings and default folders: a scratch home of their own.
        os.environ["HOME"] = self.work
        os.environ["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")

    def tearDown(self):
        self.dir.cleanup()

    def program_folder(self, settings=None, catalogue=None):
        """A program folder of its own (the executable linked in, so that it
        reads this folder's format.dat), and the settings file in the config
        folder."""
        folder = os.path.join(self.work, "program")
        os.makedirs(os.path.join(folder, "Data"), exist_ok=True)
        cli = os.path.join(folder, "clivora-cli")
        if not os.path.exists(cli):
            try:
                os.link(CLI, cli)
            except OSError:
                shutil.copy2(CLI, cli)
            shutil.copyfile(os.path.join(os.path.dirname(CLI), "format.dat"),
                            os.path.join(folder, "format.dat"))
        if settings is not None:
            config = os.path.join(os.environ["XDG_CONFIG_HOME"], "Clivora")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "Se001.ini"), "wb") as f:
                f.write(settings)
        if catalogue is not None:
            with open(os.path.join(folder, "format.dat"), "wb") as f:
                f.write(catalogue)
        return cli

    def test_items_that_would_write_the_same_file_get_names_of_their_own(self):
        result = run("convert", "--profile", self.mp4, MP4, AVI, "--set", "OutputName=same",
                     "--trim", "0-1", "--output", self.out)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(sorted(os.listdir(self.out)), ["same.mp4", "same_(new_1).mp4"])
        # Each is the complete conversion of its own source.
        sizes = {probe(os.path.join(self.out, name), "stream=width")
                 for name in ("same.mp4", "same_(new_1).mp4")}
        self.assertEqual(len(sizes), 1)  # the profile's size for both
        for name in ("same.mp4", "same_(new_1).mp4"):
            self.assertAlmostEqual(float(probe(os.path.join(self.out, name),
                                               "format=duration")), 1.0, delta=0.2)

    def test_a_default_name_too_long_for_the_file_system_is_shortened(self):
        for stem in ("n" * 246, "ä" * 123):  # 250 bytes with ".mp4"
            with self.subTest(stem=stem[:3]):
                source = os.path.join(self.work, stem + ".mp4")
                shutil.copyfile(MP4, source)
                result = run("convert", "--profile", self.mp4, source, "--trim", "0-1",
                             "--output", self.out)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                (name,) = os.listdir(self.out)
                self.assertLessEqual(len(os.fsencode(name)), 255)
                self.assertTrue(name.startswith(stem[:50]), name)
                self.assertTrue(name.endswith("_Output_1.mp4"), name)
                os.remove(os.path.join(self.out, name))
                os.remove(source)

    def test_a_file_without_a_duration_converts_to_its_end(self):
        unknown = os.path.join(self.work, "piped.mkv")
        with open(unknown, "wb") as f:
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            "testsrc=s=320x240:r=25:d=2", "-c:v", "mpeg4", "-f", "matroska", "-"],
                           stdout=f, check=True, timeout=60)
        self.assertEqual(probe(unknown, "format=duration"), "N/A")
        (item,) = json.loads(run("probe", unknown, "--json").stdout)
        self.assertEqual(item["DurationUs"], -1)
        options = json.loads(run("options", "--profile", self.mp4, unknown, "--output",
                                 self.out, "--json").stdout)
        self.assertNotIn("-t ", options["output"]["options"])
        result = run("convert", "--profile", self.mp4, unknown, "--output", self.out)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        (name,) = os.listdir(self.out)
        self.assertAlmostEqual(float(probe(os.path.join(self.out, name), "format=duration")),
                               2.0, delta=0.2)

    def test_a_nul_byte_ends_a_settings_value(self):
        cli = self.program_folder(b"[Setup]\nOutputDIR=" + self.out.encode() + b"\0/elsewhere\n")
        options = json.loads(run("options", "--profile", self.mp4, MP4, "--json", cli=cli).stdout)
        self.assertEqual(os.path.dirname(options["output"]["file"]), self.out)

    def test_catalogue_values_out_of_range_fail_the_load_with_a_reason(self):
        with open(os.path.join(os.path.dirname(CLI), "format.dat"), "rb") as f:
            shipped = f.read()
        first_block = shipped.index(b"</Profile>")
        cases = [
            (b'Extension=".mp4"', b'Extension=""', "extension"),
            (b'Extension=".mp4"', b'Extension="mp4"', "extension"),
            (b'Extension=".mp4"', b'Extension="./../x"', "extension"),
            (b"<Width>800</Width>", b"<Width>20000</Width>", "width"),
            (b"<Height>480</Height>", b"<Height>-2</Height>", "height"),
            (b"<FrameRate>29970</FrameRate>", b"<FrameRate>500000</FrameRate>", "frame rate"),
            (b"<VideoBitRate>1200000</VideoBitRate>", b"<VideoBitRate>-5</VideoBitRate>",
             "bit rate"),
        ]
        for old, new, word in cases:
            with self.subTest(new=new):
                self.assertIn(old, shipped[:first_block])
                broken = shipped[:first_block].replace(old, new, 1) + shipped[first_block:]
                cli = self.program_folder(catalogue=broken)
                result = run("profiles", cli=cli)
                self.assertEqual(result.returncode, 1)  # an input that cannot be read
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(word, lines[0])

    def test_set_values_get_the_catalogues_checks(self):
        for value in ("OutExtension=", "OutExtension=mp4", "OutExtension=/../x", "OutWidth=16385",
                      "OutHeight=-7", "OutFrameRate=241", "OutVideoBitRate=-2",
                      "OutAudioBitRate=-3"):
            with self.subTest(value=value):
                result = run("options", "--profile", self.mp4, MP4, "--set", value)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(value.split("=")[0], result.stderr)
                self.assertRegex(result.stderr, r"\(\w.+\)", "the line gives the reason")
        for value in ("OutWidth=-1", "OutFrameRate=-1", "OutVideoBitRate=-1", "OutWidth=320"):
            with self.subTest(value=value):
                self.assertEqual(run("options", "--profile", self.mp4, MP4, "--set", value,
                                     "--set", "OutHeight=240").returncode, 0)

    def test_a_missing_output_folder_is_made_or_refused_clearly(self):
        made = os.path.join(self.work, "new", "folder")
        result = run("convert", "--profile", self.mp4, MP4, "--trim", "0-1", "--output", made)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(len(os.listdir(made)), 1)
        blocked = os.path.join(self.work, "file-in-the-way")
        open(blocked, "w").close()
        result = run("convert", "--profile", self.mp4, MP4, "--output",
                     os.path.join(blocked, "sub"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("output folder", result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
