#!/usr/bin/env python3
"""Speed and memory of the media engine against Debian's ffmpeg 5.1.

    bench_engine.py PATH/TO/clivora-cli [--runs 3] [--seconds 25]

Makes (once, reused) a 640x480 25 fps AVI of MPEG-4 video and MP3 audio in
media/ beside this script, then runs each conversion below through
`clivora-cli transcode` and through `ffmpeg` with the same option strings,
alternating the two, and keeps the best wall-clock time of each. The peak
memory of each run is the child's own maximum resident set size (os.wait4
gives the rusage of exactly that child). Neither side gets -threads: both use
their defaults.

Targets: engine time <= 1.05 x ffmpeg time, engine peak <= ffmpeg peak + 30 MB.
A miss is reported, not an error: the script exits 0 unless it cannot run at all.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
MEDIA = HERE / "media"

TIME_RATIO_TARGET = 1.05
MEMORY_MARGIN_MB = 30.0

# (name, output file name, output options): strings as the command builder writes them.
CONVERSIONS = [
    ("H.264 MP4 320x240", "out.mp4", ' -c:v libx264 -c:a aac -vf "scale=320:240"'),
    ("WMV 320x240", "out.wmv", ' -c:v wmv2 -c:a wmav2 -vf "scale=320:240"'),
    ("3GP 176x144", "out.3gp", ' -c:v h263 -vf "scale=176:144" -c:a aac -ac 1 -ar 8000'),
]
INPUT_OPTIONS = " -ss 0"


def made(path, commands):
    """Runs `commands` (lists of arguments, "{tmp}" standing for a temporary
    name next to `path`) once, unless `path` exists; renames the result."""
    if path.exists():
        return path
    tmp = path.with_name(f".part-{os.getpid()}-{path.name}")
    try:
        for cmd in commands:
            subprocess.run([str(tmp) if a == "{tmp}" else a for a in cmd], check=True,
                           stdin=subprocess.DEVNULL, env=dict(os.environ, VIDEO_FORMAT="PAL"))
        os.replace(tmp, path)
    finally:
        if tmp.is_dir():
            shutil.rmtree(tmp, ignore_errors=True)
        elif tmp.exists():
            tmp.unlink()
    return path


def make_clip(name, seconds, codec_args):
    """A 640x480 25 fps test clip with a beeping tone in media/, made once."""
    MEDIA.mkdir(parents=True, exist_ok=True)
    return made(MEDIA / name, [[
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", f"testsrc2=size=640x480:rate=25:duration={seconds}",
        "-f", "lavfi", "-i",
        f"sine=frequency=440:beep_factor=4:sample_rate=44100:duration={seconds}",
        *codec_args, "-ac", "2", "-ar", "44100", "-b:a", "128k", "-t", str(seconds), "{tmp}"]])


def make_source(seconds):
    """The MPEG-4/MP3 AVI source clip."""
    return make_clip(f"source_640x480_25fps_{seconds}s.avi", seconds,
                     ["-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame"])


def measure(cmd):
    """Runs cmd; returns (seconds, peak RSS in MB, return code, output text)."""
    with tempfile.TemporaryFile() as log:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        log.seek(0)
        text = log.read().decode("utf-8", "replace")
    return seconds, usage.ru_maxrss / 1024.0, proc.returncode, text   # ru_maxrss is in KiB


def last_line(text):
    lines = [l for l in text.splitlines() if l.strip()]
    return lines[-1][:200] if lines else "(no output)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", help="path of clivora-cli")
    parser.add_argument("--runs", type=int, default=3, help="runs per side (best counts)")
    parser.add_argument("--seconds", type=int, default=25, help="length of the source clip")
    args = parser.parse_args()

    cli = Path(args.cli).resolve()
    if not cli.exists():
        print(f"bench_engine: {cli} not found", file=sys.stderr)
        return 1
    if not shutil.which("ffmpeg"):
        print("bench_engine: ffmpeg not found", file=sys.stderr)
        return 1

    source = make_source(args.seconds)
    out_dir = Path(tempfile.mkdtemp(prefix="run-", dir=MEDIA))
    print(f"source: {source.name} ({source.stat().st_size // 1024} KiB), best of {args.runs},"
          f" engine and ffmpeg alternating")
    rows = []
    try:
        for name, output, options in CONVERSIONS:
            eng_out, ref_out = out_dir / ("engine-" + output), out_dir / ("ffmpeg-" + output)
            engine_cmd = [str(cli), "transcode", "--input", str(source),
                          "--input-options", INPUT_OPTIONS,
                          "--output", str(eng_out), "--output-options", options]
            ffmpeg_cmd = (["ffmpeg", "-y", "-nostdin", "-hide_banner", "-loglevel", "error"] +
                          shlex.split(INPUT_OPTIONS) + ["-i", str(source)] +
                          shlex.split(options) + [str(ref_out)])
            best = {"engine": None, "ffmpeg": None}
            peak = {"engine": 0.0, "ffmpeg": 0.0}
            error = None
            for _ in range(args.runs):
                for side, cmd, out in (("engine", engine_cmd, eng_out),
                                       ("ffmpeg", ffmpeg_cmd, ref_out)):
                    if out.exists():
                        out.unlink()   # both sides always write a new file
                    secs, mb, rc, text = measure(cmd)
                    if rc != 0:
                        error = f"{side} exit {rc}: {last_line(text)}"
                        break
                    best[side] = secs if best[side] is None else min(best[side], secs)
                    peak[side] = max(peak[side], mb)
                if error:
                    break
            rows.append((name, best, peak, error))
    finally:
        shutil.rmtree(out_dir, ignore_errors=True)

    print(f"\n{'conversion':20} {'engine s':>9} {'ffmpeg s':>9} {'ratio':>6} {'time':>5}"
          f" {'engine MB':>10} {'ffmpeg MB':>10} {'memory':>6}")
    misses = 0
    for name, best, peak, error in rows:
        if error:
            print(f"{name:20} ERROR {error}")
            misses += 1
            continue
        ratio = best["engine"] / best["ffmpeg"]
        time_ok = ratio <= TIME_RATIO_TARGET
        mem_ok = peak["engine"] <= peak["ffmpeg"] + MEMORY_MARGIN_MB
        misses += (not time_ok) + (not mem_ok)
        print(f"{name:20} {best['engine']:9.3f} {best['ffmpeg']:9.3f} {ratio:6.3f}"
              f" {'PASS' if time_ok else 'MISS':>5} {peak['engine']:10.1f} {peak['ffmpeg']:10.1f}"
              f" {'PASS' if mem_ok else 'MISS':>6}")
    print(f"targets: engine/ffmpeg time <= {TIME_RATIO_TARGET}, engine peak <= ffmpeg peak"
          f" + {MEMORY_MARGIN_MB:.0f} MB; {misses} miss(es)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
