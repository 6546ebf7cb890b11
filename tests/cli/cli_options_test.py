#!/usr/bin/env python3
"""clivora-cli options and convert: the settings built for a file, the flags
that change them, the conversions, and the errors.

Usage: cli_options_test.py CLIVORA_CLI MEDIA_FIXTURE_DIR
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

FIXTURES = sys.argv.pop(2) if len(sys.argv) > 2 else "build/tests/fixtures/media"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

AVI = os.path.join(FIXTURES, "avi_mpeg4_mp3.avi")
MP4 = os.path.join(FIXTURES, "h264_aac.mp4")
AUDIO = os.path.join(FIXTURES, "audio_only.mp3")


def run(*args, env=None):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=300, env=env)


def profile_index(name):
    result = run("profiles", "--json")
    assert result.returncode == 0, result.stderr
    for profile in json.loads(result.stdout):
        if profile["name"] == name:
            return str(profile["index"])
    raise AssertionError("no profile " + name)


def duration(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                             "-of", "csv=p=0", path], capture_output=True, text=True, timeout=60)
    return float(result.stdout.strip())


class OptionsCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mp4_profile = profile_index("MP4 H.264 Video (*.mp4)")
        cls.dvd_ntsc = profile_index("DVD NTSC Video (*.mpg)")

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def options(self, *args, profile=None, file=AVI):
        result = run("options", "--profile", profile or self.mp4_profile, file,
                     "--output", self.out, "--json", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_json_settings_of_a_file(self):
        settings = self.options()
        self.assertEqual(set(settings), {"input", "output", "threadDemand"})
        self.assertEqual(settings["input"], {"file": AVI, "options": " -ss 0"})
        output = settings["output"]
        self.assertEqual(set(output),
                         {"file", "options", "videoInputHook", "videoOutputHook", "join"})
        self.assertEqual(output["file"], os.path.join(self.out, "avi_mpeg4_mp3_avi_Output_1.mp4"))
        self.assertIn(" -c:v libx264", output["options"])
        self.assertRegex(output["options"], r" -t \d")
        self.assertFalse(output["join"] or output["videoInputHook"] or output["videoOutputHook"])
        # Every libx264 task asks for one thread per processor.
        threads = re.search(r" -threads (\d+)", output["options"])
        self.assertEqual(settings["threadDemand"], int(threads.group(1)) if threads else 0)

    def test_flags_reach_the_settings(self):
        cases = [
            (["--trim", "0.5-1.5"], {"input": " -ss 0.5", "output": " -t 1"}),
            (["--vbr", "Medium"], {"output": " -crf 23"}),  # constant quality for x264
            (["--crop", "0,640,60,420"], {"output": "crop=640:360:0:60"}),
            (["--set", "OutWidth=320", "--set", "OutHeight=240"], {"output": "scale=320:240"}),
            (["--set", "Volume=128"], {"output": " -vol 128"}),
            (["--set", "SubtitleIndex=1"], {"output": " -sn"}),
            # --set comes after --trim.
            (["--set", "TrimEndUs=2000000", "--trim", "0-1"], {"output": " -t 2"}),
        ]
        for flags, expected in cases:
            with self.subTest(flags=flags):
                settings = self.options(*flags)
                if "input" in expected:
                    self.assertEqual(settings["input"]["options"], expected["input"])
                self.assertIn(expected["output"], settings["output"]["options"])
        self.assertNotIn("-b:v", self.options("--vbr", "Lowest")["output"]["options"])

        effects = self.options("--set", "Effects=10,0,0,0,0,0,0,0,0,0,0,5")["output"]
        self.assertTrue(effects["videoInputHook"] or effects["videoOutputHook"])
        self.assertTrue(self.options("--merge")["output"]["join"])

    def test_norm_follows_the_profile_unless_given(self):
        for flags, target, ending in [([], "ntsc-dvd", "_ntsc_dvd.mpg"),
                                      (["--norm", "PAL"], "pal-dvd", "_pal_dvd.mpg"),
                                      (["--norm", "Auto"], "dvd", "_auto_dvd.mpg")]:
            with self.subTest(flags=flags):
                output = self.options(*flags, profile=self.dvd_ntsc)["output"]
                self.assertIn(" -target " + target + " ", output["options"])
                self.assertTrue(output["file"].endswith(ending), output["file"])

    def test_profile_named_dashes_gives_no_output(self):
        settings = self.options("--set", "ProfileName=---")
        self.assertEqual(settings, {"input": {"file": AVI, "options": " -ss 0"},
                                    "output": None, "threadDemand": 0})

    def test_plain_listing(self):
        result = run("options", "--profile", self.mp4_profile, AVI, "--output", self.out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"(?m)^input +" + re.escape(AVI) + "$")
        self.assertIn("avi_mpeg4_mp3_avi_Output_1.mp4", result.stdout)
        self.assertIn('" -ss 0"', result.stdout)
        self.assertRegex(result.stdout, r"(?m)^thread demand \d+$")

    def test_errors(self):
        result = run("options", "--profile", self.mp4_profile, AUDIO)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no picture at 0.1 s", result.stderr)
        self.assertEqual(result.stdout, "")

        usage_errors = [
            ["options", "--profile", self.mp4_profile, AVI, "--set", "NoSuchField=1"],
            ["options", "--profile", self.mp4_profile, AVI, "--set", "OutWidth=wide"],
            ["options", "--profile", self.mp4_profile, AVI, "--set", "Effects=1,2,3"],
            ["options", "--profile", "9999", AVI],
            ["options", AVI],
            ["options", "--profile", self.mp4_profile, AVI, MP4],
            ["options", "--profile", self.mp4_profile, AVI, "--trim", "2-1"],
            ["options", "--profile", self.mp4_profile, AVI, "--norm", "SECAM"],
            ["options", "--profile", self.mp4_profile, AVI, "--crop", "1,2,3"],
            ["convert", "--profile", self.mp4_profile, AVI, "--json"],
            ["convert", "--profile", self.mp4_profile],
            ["options", "--profile", self.mp4_profile, AVI, "--batch", "2"],
            ["options", "--profile", self.mp4_profile, AVI, "--priority", "1"],
            # The batch selector offers Auto and 1 to 10; priorities are 0 to 5.
            ["convert", "--profile", self.mp4_profile, AVI, "--batch", "11"],
            ["convert", "--profile", self.mp4_profile, AVI, "--batch", "-1"],
            ["convert", "--profile", self.mp4_profile, AVI, "--batch", "two"],
            ["convert", "--profile", self.mp4_profile, AVI, "--priority", "6"],
            ["convert", "--profile", self.mp4_profile, AVI, "--priority", "-1"],
            ["convert", "--profile", self.mp4_profile, AVI, "--priority", "high"],
            ["convert", "--profile", self.mp4_profile, AVI, "--priority"],
        ]
        for args in usage_errors:
            with self.subTest(args=args[3:]):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("usage", result.stderr)


class ConvertCommand(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_converts_each_file_in_turn(self):
        profile = profile_index("MP4 H.264 Video (*.mp4)")
        result = run("convert", "--profile", profile, AVI, AUDIO, MP4, "--trim", "0-1",
                     "--output", self.out)
        # The skipped file counts as not converted.
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(AUDIO + ": skipped (no picture at 0.1 s)", result.stdout)
        self.assertTrue(result.stdout.rstrip().endswith("Converted 2 of 3 files"), result.stdout)
        # Skipped files take no number.
        for name in ("avi_mpeg4_mp3_avi_Output_1.mp4", "h264_aac_mp4_Output_2.mp4"):
            path = os.path.join(self.out, name)
            self.assertIn(": finished " + path, result.stdout)
            self.assertAlmostEqual(duration(path), 1.0, delta=0.15)

        result = run("convert", "--profile", profile, MP4, "--trim", "0-1", "--output", self.out)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.out, "h264_aac_mp4_Output_1.mp4")))

    def test_without_an_output_folder_it_converts_into_the_users_videos_folder(self):
        # A scratch home whose user-dirs.dirs names another Videos folder, and
        # a settings file left beside the program by an earlier version.
        home = os.path.join(self.out, "home")
        config = os.path.join(home, "config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_VIDEOS_DIR="$HOME/Filme"\n')
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config)
        profile = profile_index("MP4 H.264 Video (*.mp4)")
        result = run("convert", "--profile", profile, MP4, "--trim", "0-0.5", env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(os.listdir(os.path.join(home, "Filme", "Clivora")),
                         ["h264_aac_mp4_Output_1.mp4"])
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(CLI), "Se001.ini")))

    def test_tasks_at_once_follow_the_batch_setting(self):
        if (os.cpu_count() or 1) < 2:
            self.skipTest("the H.264 rule needs more than one processor")
        h264 = profile_index("MP4 H.264 Video (*.mp4)")   # libx264 from an MPEG-4 source
        mkv = profile_index("MKV H.264 Video (*.mkv)")
        wmv = profile_index("WMV Video (*.wmv)")
        # Every libx264 task asks for all processors (an .mkv one twice); more
        # than twice the processors in all keeps a batch at two at once.
        cases = [
            (wmv, 2, ["--batch", "2"], 2),
            (wmv, 3, [], 3),
            (wmv, 3, ["--batch", "auto"], 3),
            (h264, 3, [], 2),
            (h264, 3, ["--batch", "1"], 1),
            (h264, 2, ["--batch", "5"], 2),
            (mkv, 3, ["--batch", "3"], 2),
        ]
        for profile, count, flags, at_once in cases:
            with self.subTest(profile=profile, count=count, flags=flags), \
                    tempfile.TemporaryDirectory() as out:
                result = run("convert", "--profile", profile, *([AVI] * count), *flags,
                             "--trim", "0-0.3", "--output", out)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(f"Running {count} task(s), {at_once} at once", result.stdout)
                self.assertIn(f"Converted {count} of {count} files", result.stdout)
                self.assertEqual(len(os.listdir(out)), count)
                if at_once == 1:
                    # One at a time: the tasks end in list order.
                    finished = re.findall(r"_Output_(\d+)\.\w+$", result.stdout, re.M)
                    self.assertEqual(finished, [str(i + 1) for i in range(count)])

    def test_merge_joins_every_file_into_the_last_ones_output(self):
        profile = profile_index("WMV Video (*.wmv)")
        result = run("convert", "--profile", profile, AVI, MP4, "--merge", "--output", self.out)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Running 1 task(s), 1 at once", result.stdout)
        self.assertIn("Converted 2 of 2 files", result.stdout)
        # One output, named after the last file, as long as both together.
        self.assertEqual(os.listdir(self.out), ["h264_aac_mp4_Output_2.wmv"])
        merged = os.path.join(self.out, "h264_aac_mp4_Output_2.wmv")
        self.assertAlmostEqual(duration(merged), duration(AVI) + duration(MP4), delta=0.15)

    def test_priorities_run_the_tasks(self):
        # Highest may need a right the user lacks; the tasks run all the same.
        profile = profile_index("WMV Video (*.wmv)")
        for priority in ("0", "5"):
            with self.subTest(priority=priority), tempfile.TemporaryDirectory() as out:
                result = run("convert", "--profile", profile, AVI, "--priority", priority,
                             "--trim", "0-0.3", "--output", out)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("Converted 1 of 1 files", result.stdout)

    def test_every_thread_of_a_conversion_runs_at_the_chosen_priority(self):
        # Priority 1 is nice 10: ps shows one value for every thread, the
        # main thread and those of the tasks' worker processes (their
        # encoders') alike, while the tasks run.
        process = subprocess.Popen(
            [CLI, "convert", "--profile", profile_index("MP4 H.264 Video (*.mp4)"), AVI, MP4,
             "--priority", "1",
             "--batch", "2", "--output", self.out],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        busiest = []
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and process.poll() is None:
            ps = subprocess.run(["ps", "-L", "-o", "nice=", "-p", str(process.pid),
                                 "--ppid", str(process.pid)], capture_output=True, text=True)
            values = ps.stdout.split()
            if len(values) > len(busiest):
                busiest = values
            if len(busiest) >= 6:
                break
            time.sleep(0.01)
        process.send_signal(signal.SIGTERM)
        process.communicate(timeout=120)
        self.assertGreaterEqual(len(busiest), 6, busiest)
        self.assertEqual(set(busiest), {"10"})

    def test_refused_settings_fail_the_item_only(self):
        # AC-3 cannot take 22050 Hz: the engine refuses the item's settings.
        result = run("convert", "--profile", "0", AVI, "--trim", "0-1", "--output", self.out,
                     "--set", "OutExtension=.mkv", "--set", "OutAudioEncoder=ac3",
                     "--set", "OutSampleRate=22050")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        # The task sets itself up in its worker process, which names the reason.
        self.assertIn("can not be convert: Cannot open the ac3 encoder", result.stdout)
        self.assertIn("Converted 0 of 1 files", result.stdout)
        self.assertEqual(os.listdir(self.out), [])


if __name__ == "__main__":
    unittest.main()
