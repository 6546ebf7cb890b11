#!/usr/bin/env python3
"""clivora-cli's manners as a shell sees them: --help and --version on
standard output with status 0, usage errors with status 2, a missing input
with status 1 and its reason on standard error; every option a command's help
lists is one its parser knows; the bash completion offers commands, options,
choices and profile numbers. (SIGINT and SIGTERM: cli_stop_test.py.)

Usage: cli_manners_test.py CLIVORA_CLI COMPLETION_SCRIPT
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

COMPLETION = sys.argv.pop(2) if len(sys.argv) > 2 else "build/manual/clivora-cli.bash"
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/clivora-cli"

COMMANDS = ["profiles", "probe", "options", "convert", "dvd-titles", "dvd-load", "transcode",
            "snapshot"]


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)


class Streams(unittest.TestCase):
    def test_help_and_version_go_to_stdout_with_status_0(self):
        for args in (["--help"], ["-h"], ["--version"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertTrue(result.stdout.strip())
        self.assertRegex(run("--version").stdout, r"^clivora-cli \(Clivora\) \d+\.\d+")
        general = run("--help").stdout
        for command in COMMANDS:
            self.assertIn("clivora-cli " + command, general)

    def test_each_command_has_its_own_help(self):
        for command in COMMANDS:
            for flag in ("--help", "-h"):
                with self.subTest(command=command, flag=flag):
                    # --help wins over whatever else is on the line.
                    result = run(command, "--profile", "x", flag)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")
                    self.assertTrue(result.stdout.startswith("usage: clivora-cli " + command))

    def test_usage_errors_have_status_2_and_say_why_on_stderr(self):
        cases = [([], "no command"), (["frobnicate"], "unknown command"),
                 (["profiles", "--frobnicate"], "unknown option"),
                 (["probe"], "no file"), (["transcode", "--input", "x"], "--output")]
        for args, reason in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn(reason, result.stderr)
                self.assertIn("usage: clivora-cli", result.stderr)

    def test_a_missing_input_has_status_1_and_its_reason_on_stderr(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "no such clip.avi")
            cases = [["probe", missing], ["probe", "--json", missing],
                     ["options", "--profile", "0", missing],
                     ["convert", "--profile", "0", "--output", folder, missing],
                     ["convert", "--profile", "0", "--dvd", missing, "--title", "1"],
                     ["dvd-titles", missing], ["dvd-load", missing],
                     ["profiles", "--catalogue", missing]]
            for args in cases:
                with self.subTest(args=args[0:2]):
                    result = run(*args)
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(missing, result.stderr)
                    self.assertEqual(os.listdir(folder), [])

    @unittest.skipIf(os.geteuid() == 0, "root reads every file")
    def test_an_unreadable_input_is_an_error(self):
        with tempfile.NamedTemporaryFile(suffix=".avi") as clip:
            os.chmod(clip.name, 0)
            result = run("probe", clip.name)
            self.assertEqual(result.returncode, 1)
            self.assertIn("Permission denied", result.stderr)


class ManualAgreesWithParser(unittest.TestCase):
    """The help texts come from the manual; each option they list must be one
    the command's parser accepts, or the manual has drifted from the code."""

    def options_of(self, command):
        help_text = run(command, "--help").stdout
        options = help_text[help_text.index("Options:"):]
        return re.findall(r"^  (--[a-z-]+)(?: (\S+))?", options, re.M)

    def test_every_listed_option_is_known(self):
        # transcode's parser names no option in its errors; its four are
        # covered by the engine's tests.
        for command in [c for c in COMMANDS if c != "transcode"]:
            # convert reads files, or a DVD title with options of its own.
            contexts = [[], ["--dvd", "disc"]] if command == "convert" else [[]]
            for option, value in self.options_of(command):
                with self.subTest(command=command, option=option):
                    refusals = [run(command, *context, option, *(["1"] if value else [])).stderr
                                for context in contexts]
                    self.assertTrue(any(not re.search("(unknown option|unexpected) " + option, r)
                                        for r in refusals), refusals)


class Completion(unittest.TestCase):
    def complete(self, *words):
        """The words bash would offer after `clivora-cli WORDS...`."""
        line = " ".join(["clivora-cli", *words])
        script = f"""
            source {COMPLETION!r}
            COMP_WORDS=({" ".join(repr(w) for w in [CLI, *words])})
            COMP_CWORD={len(words)}
            _clivora_cli
            printf '%s\\n' "${{COMPREPLY[@]}}"
        """
        result = subprocess.run(["bash", "-c", script], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, line + result.stderr)
        return result.stdout.split()

    def test_commands_options_choices_and_profiles(self):
        self.assertEqual(self.complete("con"), ["convert"])
        self.assertIn("--deinterlace", self.complete("convert", "--"))
        self.assertNotIn("--deinterlace", self.complete("options", "--"))
        self.assertEqual(self.complete("convert", "--vbr", ""), ["Highest", "Medium", "Lowest"])
        self.assertEqual(self.complete("convert", "--priority", ""), [str(n) for n in range(6)])
        profiles = run("profiles").stdout.split("\n")
        numbers = [line.split()[0] for line in profiles if line.strip()]
        self.assertEqual(self.complete("convert", "--profile", ""), numbers)


if __name__ == "__main__":
    unittest.main()
