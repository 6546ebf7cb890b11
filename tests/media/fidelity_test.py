#!/usr/bin/env python3
"""Fidelity of the media engine against Debian's ffmpeg 5.1.

The engine contract (design.md, "Media engine contract") says: given the same
option strings, `clivora-cli transcode` gives the same result as the ffmpeg
tool: same streams, codec, picture size, display aspect, frame rate, sample
rate, channels and duration. Every row of fidelity_cases.py is run twice,

    clivora-cli transcode --input IN --input-options "IOPTS" --output OUT --output-options "OOPTS"
    ffmpeg -y -nostdin -hide_banner -loglevel error IOPTS -i IN OOPTS OUT

(the option strings split the way a shell would, with shlex.split), and the
two outputs are compared with ffprobe. Rows that must fail check that
clivora-cli fails with exit code 1, says why, in bounded time, and leaves
no output behind.

    fidelity_test.py --cli build/bin/clivora-cli --fixtures build/tests/fixtures/media
                     [--workdir DIR] [--jobs 2] [--only SUBSTRING ...] [--keep]
                     [--reference-engine]   (use ffmpeg in place of clivora-cli: checks the
                                             rows themselves; skips the left-behind-file checks,
                                             which ffmpeg does not meet)

Each row is a unittest subTest; a table of all mismatches is printed at the end.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass, field
from fractions import Fraction
from pathlib import Path

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
from fidelity_cases import BOTH_FAIL, CONVERSIONS, REFUSALS, Row  # noqa: E402

RUN_TIMEOUT = 120      # seconds for one conversion (the slowest row takes ~3 s)
REFUSE_TIMEOUT = 60    # seconds within which a refusal must come
EXISTING_CONTENT = b"A different file that sits at the output path; it must stay as it is.\n"

# Muxers whose container duration may run past the last frame (packet
# padding, audio frames rounded up): the duration tolerance is at least 0.1 s.
PADDING_FORMATS = {"mpeg", "mpegts", "asf", "rm", "avi", "flv", "ogg"}


class Config:
    cli = None
    fixtures = None
    workdir = None
    jobs = 2
    only = []
    keep = False
    reference_engine = False


# ---------------------------------------------------------------------------
# Running one side

@dataclass
class RunResult:
    returncode: int = None
    text: str = ""
    seconds: float = 0.0
    timed_out: bool = False
    output: Path = None
    files_before: set = field(default_factory=set)
    files_after: set = field(default_factory=set)


def ffmpeg_command(row, input_path, output_path, overwrite=True):
    return (["ffmpeg"] + (["-y"] if overwrite else []) +
            ["-nostdin", "-hide_banner", "-loglevel", "error"] +
            shlex.split(row.input_options) + ["-i", str(input_path)] +
            shlex.split(row.output_options) + [str(output_path)])


def engine_command(row, input_path, output_path):
    if Config.reference_engine:
        return ffmpeg_command(row, input_path, output_path)
    return [str(Config.cli), "transcode",
            "--input", str(input_path), "--input-options", row.input_options,
            "--output", str(output_path), "--output-options", row.output_options]


def run(cmd, folder, output, timeout):
    result = RunResult(output=output)
    result.files_before = set(os.listdir(folder))
    start = time.monotonic()
    try:
        proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout, cwd=folder)
        result.returncode = proc.returncode
        result.text = (proc.stdout + proc.stderr).decode("utf-8", "replace").strip()
    except subprocess.TimeoutExpired as e:
        result.timed_out = True
        result.text = ((e.stdout or b"") + (e.stderr or b"")).decode("utf-8", "replace").strip()
    except OSError as e:
        result.returncode = -1
        result.text = f"could not start {cmd[0]}: {e}"
    result.seconds = time.monotonic() - start
    result.files_after = set(os.listdir(folder))
    return result


def probe(path):
    proc = subprocess.run(["ffprobe", "-v", "error", "-of", "json", "-show_streams",
                           "-show_format", str(path)], capture_output=True, timeout=60)
    if proc.returncode != 0:
        return None
    return json.loads(proc.stdout.decode("utf-8", "replace"))


def mean_volume(path):
    proc = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", str(path), "-vn",
                           "-af", "volumedetect", "-f", "null", "-"],
                          capture_output=True, timeout=60)
    m = re.search(rb"mean_volume:\s*(-?[\d.]+|-inf) dB", proc.stderr)
    return float(m.group(1)) if m else None


# ---------------------------------------------------------------------------
# Comparing the two outputs

def fraction(text):
    """'30000/1001' or '25' -> Fraction, None for 0/0, N/A, missing."""
    try:
        f = Fraction(str(text))
    except (ValueError, ZeroDivisionError):
        return None
    return f if f > 0 else None


def display_aspect(stream):
    """Display aspect as a number; a missing, 0:1 or N/A one means square pixels."""
    dar = stream.get("display_aspect_ratio")
    if dar and ":" in dar:
        num, _, den = dar.partition(":")
        try:
            if int(num) > 0 and int(den) > 0:
                return int(num) / int(den)
        except ValueError:
            pass
    return stream["width"] / stream["height"] if stream.get("height") else None


def summarize(info):
    """The facts compared: per stream kind the first stream, and the counts."""
    streams = [s for s in info.get("streams", [])
               if not (s.get("disposition") or {}).get("attached_pic")]
    out = {"format": info.get("format", {}).get("format_name", ""),
           "duration": None, "size": int(info.get("format", {}).get("size", 0) or 0)}
    try:
        out["duration"] = float(info["format"]["duration"])
    except (KeyError, ValueError, TypeError):
        pass
    for kind in ("video", "audio", "subtitle"):
        of_kind = [s for s in streams if s.get("codec_type") == kind]
        out[kind + "_count"] = len(of_kind)
        out[kind] = of_kind[0] if of_kind else None
    return out


def compare(row, ref, eng):
    """Returns a list of (what, ffmpeg value, clivora value) that differ."""
    bad = []

    def differ(what, a, b):
        bad.append((what, a, b))

    for kind in ("video", "audio", "subtitle"):
        if ref[kind + "_count"] != eng[kind + "_count"]:
            differ(f"{kind} streams", ref[kind + "_count"], eng[kind + "_count"])

    rv, ev = ref["video"], eng["video"]
    fps = None
    if rv and ev:
        for key in ("codec_name", "codec_tag_string", "width", "height"):
            if rv.get(key) != ev.get(key):
                differ(f"video {key}", rv.get(key), ev.get(key))
        ra, ea = display_aspect(rv), display_aspect(ev)
        if ra is None or ea is None or abs(ra - ea) > 0.01:
            differ("display aspect", rv.get("display_aspect_ratio", "-"),
                   ev.get("display_aspect_ratio", "-"))
        for key in ("r_frame_rate", "avg_frame_rate"):
            rf, ef = fraction(rv.get(key)), fraction(ev.get(key))
            if rf is None and ef is None:
                continue
            if rf is None or ef is None or abs(float(rf) - float(ef)) > 0.01:
                differ(key, rv.get(key), ev.get(key))
        fps = fraction(rv.get("avg_frame_rate")) or fraction(rv.get("r_frame_rate"))

    ra, ea = ref["audio"], eng["audio"]
    if ra and ea:
        for key in ("codec_name", "sample_rate", "channels"):
            if ra.get(key) != ea.get(key):
                differ(f"audio {key}", ra.get(key), ea.get(key))

    if row.same_frame_count and rv and ev and rv.get("nb_frames") != ev.get("nb_frames"):
        differ("video frames", rv.get("nb_frames"), ev.get("nb_frames"))

    rs, es = ref["subtitle"], eng["subtitle"]
    if rs and es and rs.get("codec_name") != es.get("codec_name"):
        differ("subtitle codec_name", rs.get("codec_name"), es.get("codec_name"))

    # Container duration: within one frame (0.05 s for audio only); at least
    # 0.1 s where the muxer pads.
    tolerance = float((1 + row.extra_frames) / fps) if (rv and fps) else 0.05
    if set(ref["format"].split(",")) & PADDING_FORMATS:
        tolerance = max(tolerance, 0.1)
    rd, ed = ref["duration"], eng["duration"]
    if (rd is None) != (ed is None) or (rd is not None and abs(rd - ed) > tolerance + 1e-6):
        differ(f"duration (±{tolerance:.3f} s)", rd, ed)

    if row.size_tolerance:
        rsz, esz = ref["size"], eng["size"]
        if not rsz or abs(esz - rsz) > row.size_tolerance * rsz:
            differ(f"file size (±{row.size_tolerance:.0%})", rsz, esz)
    return bad


# ---------------------------------------------------------------------------
# One row, both sides

@dataclass
class Outcome:
    row: Row
    reference: RunResult = None
    engine: RunResult = None
    problems: list = field(default_factory=list)   # (what, ffmpeg, clivora)
    row_invalid: str = ""                          # the reference itself misbehaved


def input_path(row):
    return Config.fixtures / row.input


def run_row(row):
    folder = Path(tempfile.mkdtemp(prefix=re.sub(r"[^\w.-]", "_", row.name) + "-",
                                   dir=Config.workdir))
    ref_dir, eng_dir = folder / "ffmpeg", folder / "clivora"
    ref_dir.mkdir()
    eng_dir.mkdir()
    out = Outcome(row)
    ref_out, eng_out = ref_dir / row.output, eng_dir / row.output
    if row.existing_output:
        eng_out.write_bytes(EXISTING_CONTENT)

    out.reference = run(ffmpeg_command(row, input_path(row), ref_out), ref_dir, ref_out,
                        RUN_TIMEOUT)
    timeout = REFUSE_TIMEOUT if row.expect == "refuse" else RUN_TIMEOUT
    out.engine = run(engine_command(row, input_path(row), eng_out), eng_dir, eng_out, timeout)

    if row.expect == "same":
        check_same(out)
    else:
        check_failure(out)
    if not Config.keep and not out.problems and not out.row_invalid:
        shutil.rmtree(folder, ignore_errors=True)
    return out


def check_same(out):
    ref, eng = out.reference, out.engine
    if ref.timed_out or ref.returncode != 0 or not ref.output.exists():
        out.row_invalid = f"ffmpeg failed: {first_line(ref.text)}"
        return
    ref_info = probe(ref.output)
    if ref_info is None:
        out.row_invalid = "ffprobe cannot read ffmpeg's output"
        return
    if eng.timed_out:
        out.problems.append(("clivora-cli", "exit 0", f"timed out after {RUN_TIMEOUT} s"))
        return
    if eng.returncode != 0:
        out.problems.append(("clivora-cli", "exit 0",
                             f"exit {eng.returncode}: {first_line(eng.text)}"))
        return
    if not eng.output.exists() or eng.output.stat().st_size == 0:
        out.problems.append(("output file", "written", "missing or empty"))
        return
    eng_info = probe(eng.output)
    if eng_info is None:
        out.problems.append(("output file", "readable", "ffprobe cannot read it"))
        return
    ref_sum, eng_sum = summarize(ref_info), summarize(eng_info)
    out.problems.extend(compare(out.row, ref_sum, eng_sum))
    if out.row.loudness:
        rv, ev = mean_volume(ref.output), mean_volume(eng.output)
        if rv is None or ev is None or abs(rv - ev) > 1.0:
            out.problems.append(("mean volume dB (±1)", rv, ev))


def check_failure(out):
    row, ref, eng = out.row, out.reference, out.engine
    if not ref.timed_out and ref.returncode == 0:
        out.row_invalid = "ffmpeg accepted a row that is meant to fail"
        return
    if eng.timed_out:
        limit = REFUSE_TIMEOUT if row.expect == "refuse" else RUN_TIMEOUT
        out.problems.append(("clivora-cli", "exit 1", f"still running after {limit} s"))
    elif eng.returncode != 1:
        out.problems.append(("clivora-cli", "exit 1",
                             f"exit {eng.returncode}: {first_line(eng.text)}"))
    elif not eng.text:
        out.problems.append(("error text", "non-empty", "nothing on stdout or stderr"))

    if Config.reference_engine:
        # ffmpeg itself opens (and so truncates) the output before some of
        # these errors come up; that part of the contract is the engine's own.
        return
    name = row.output
    if row.existing_output:
        content = eng.output.read_bytes() if eng.output.exists() else None
        if content != EXISTING_CONTENT:
            out.problems.append(("existing output file", "left as it was",
                                 "removed" if content is None else "replaced"))
    elif row.expect == "refuse" and eng.output.exists():
        out.problems.append(("output file", "not created",
                             f"created ({eng.output.stat().st_size} bytes)"))
    extra = eng.files_after - eng.files_before - {name}
    if extra:
        out.problems.append(("files left behind", "none", ", ".join(sorted(extra))))


def first_line(text):
    lines = [l for l in text.splitlines() if l.strip()]
    if not lines:
        return "(no text)"
    return lines[-1][:150]


def selected(rows):
    if not Config.only:
        return rows
    return [r for r in rows if any(o in r.name for o in Config.only)]


def run_rows(rows):
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, Config.jobs)) as pool:
        return list(pool.map(run_row, rows))


# ---------------------------------------------------------------------------
# Reporting

REPORT = []   # Outcome of every row run, for the table at the end


def print_table(outcomes, stream):
    if not outcomes:
        return
    engine_name = "ffmpeg (as engine)" if Config.reference_engine else "clivora-cli"
    print(f"\n=== fidelity: {len(outcomes)} rows, engine = {engine_name}", file=stream)
    print(f"{'row':32} {'result':14} {'ffmpeg s':>8} {'engine s':>8}", file=stream)
    for o in outcomes:
        if o.row_invalid:
            result = "ROW INVALID"
        elif o.problems:
            result = "MISMATCH"
        else:
            result = "ok"
        print(f"{o.row.name:32} {result:14} {o.reference.seconds:8.2f} {o.engine.seconds:8.2f}",
              file=stream)
    bad = [o for o in outcomes if o.problems or o.row_invalid]
    if not bad:
        print("no mismatches", file=stream)
        return
    print(f"\n--- mismatches\n{'row':32} {'what':30} {'ffmpeg / wanted':28} {engine_name}",
          file=stream)
    for o in bad:
        if o.row_invalid:
            print(f"{o.row.name:32} {'(row itself)':30} {o.row_invalid}", file=stream)
        for what, a, b in o.problems:
            print(f"{o.row.name:32} {what:30} {str(a):28} {b}", file=stream)
    print("", file=stream)


# ---------------------------------------------------------------------------
# The tests

class FidelityTest(unittest.TestCase):
    maxDiff = None

    def check(self, outcomes):
        REPORT.extend(outcomes)
        for o in outcomes:
            with self.subTest(row=o.row.name):
                if o.row_invalid:
                    self.fail(f"row {o.row.name} is wrong on the ffmpeg side: {o.row_invalid}")
                if o.problems:
                    lines = [f"  {what}: ffmpeg/wanted {a!r}, clivora {b!r}"
                             for what, a, b in o.problems]
                    self.fail(f"{o.row.name} ({o.row.input} -> {o.row.output},"
                              f" '{o.row.output_options}'):\n" + "\n".join(lines))

    def test_conversions_match_ffmpeg(self):
        self.check(run_rows(selected(CONVERSIONS)))

    def test_both_fail(self):
        self.check(run_rows(selected(BOTH_FAIL)))

    def test_refusals(self):
        self.check(run_rows(selected(REFUSALS)))

    @classmethod
    def tearDownClass(cls):
        print_table(REPORT, sys.stderr)


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.environ.get("CLIVORA_CLI"),
                        help="path of clivora-cli")
    parser.add_argument("--fixtures", default=os.environ.get("CLIVORA_MEDIA_FIXTURES"),
                        help="folder made by make-fixtures.sh")
    parser.add_argument("--workdir", help="folder for the outputs (default: the fixtures'"
                        " grandparent, i.e. build/tests)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", action="append", default=[],
                        help="run only rows whose name contains this text")
    parser.add_argument("--keep", action="store_true", help="keep the outputs")
    parser.add_argument("--reference-engine", action="store_true",
                        help="run ffmpeg in place of clivora-cli (checks the table itself)")
    parser.add_argument("--list", action="store_true", help="print the rows and stop")
    args, rest = parser.parse_known_args()

    if args.list:
        for r in CONVERSIONS + BOTH_FAIL + REFUSALS:
            print(f"{r.expect:9} {r.name:28} {r.input} [{r.input_options}] -> {r.output}"
                  f" [{r.output_options}]")
        return 0
    if not args.fixtures:
        parser.error("--fixtures (or CLIVORA_MEDIA_FIXTURES) is required")
    if not args.cli and not args.reference_engine:
        parser.error("--cli (or CLIVORA_CLI) is required")
    Config.cli = Path(args.cli).resolve() if args.cli else None
    Config.fixtures = Path(args.fixtures).resolve()
    Config.jobs = args.jobs
    Config.only = args.only
    Config.keep = args.keep
    Config.reference_engine = args.reference_engine
    for tool in ("ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print(f"fidelity_test: {tool} not found", file=sys.stderr)
            return 1
    if not (Config.fixtures / "fixtures.json").exists():
        print(f"fidelity_test: no fixtures in {Config.fixtures}", file=sys.stderr)
        return 1

    base = Path(args.workdir) if args.workdir else Config.fixtures.parent.parent
    base.mkdir(parents=True, exist_ok=True)
    for old in base.glob("fidelity-*"):   # the kept outputs of an earlier failing run
        shutil.rmtree(old, ignore_errors=True)
    Config.workdir = Path(tempfile.mkdtemp(prefix="fidelity-", dir=base))
    try:
        prog = unittest.main(module=__name__, argv=[sys.argv[0]] + rest, exit=False,
                             verbosity=1)
        ok = prog.result.wasSuccessful()
    finally:
        if Config.keep or any(o.problems or o.row_invalid for o in REPORT):
            # Failing rows keep their folders (run_row removed the good ones).
            if not any(Config.workdir.iterdir()):
                Config.workdir.rmdir()
            elif not Config.keep:
                print(f"outputs of failing rows: {Config.workdir}"
                      " (removed when the test runs again)", file=sys.stderr)
        else:
            shutil.rmtree(Config.workdir, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
