#!/usr/bin/env python3
"""Speed of the profiles of today's targets (the "Modern" page) on 1080p30.

    bench_modern.py PATH/TO/clivora-cli [--seconds 4] [--no-ffmpeg]

Makes (once, reused) a 1080p30 testsrc2 clip with a tone in media/ beside this
script, converts it with each Modern profile through `clivora-cli convert`
(VBR off, the profile's own settings) and prints frames per second. Unless
--no-ffmpeg is given, the same option strings (`clivora-cli options --json`)
also run through Debian's ffmpeg tool, and the wall-time ratio is printed
(target <= 1.02 x ffmpeg). A miss is reported, not an error.
"""
import argparse
import json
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
RATIO_TARGET = 1.02
MODERN_PAGE = 12


def make_clip(seconds):
    clip = MEDIA / f"modern-1080p30-{seconds}s.mkv"
    if clip.exists():
        return clip
    MEDIA.mkdir(parents=True, exist_ok=True)
    partial = clip.with_suffix(".part.mkv")
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate=30:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-shortest", str(partial)], check=True)
    partial.rename(clip)
    return clip


def timed(args):
    start = time.monotonic()
    result = subprocess.run(args, capture_output=True, text=True)
    return time.monotonic() - start, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--seconds", type=int, default=4)
    parser.add_argument("--no-ffmpeg", action="store_true")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    clip = make_clip(args.seconds)
    frames = 30 * args.seconds
    listing = json.loads(subprocess.run([cli, "profiles", "--json"], capture_output=True,
                                        text=True, check=True).stdout)
    profiles = [p for p in listing if p["category"] == MODERN_PAGE]
    print(f"{frames} frames of 1080p30, {os.cpu_count()} processors, "
          f"load {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory() as out:
        for p in profiles:
            folder = tempfile.mkdtemp(dir=out)
            seconds, result = timed([cli, "convert", "--profile", str(p["index"]),
                                     "--output", folder, str(clip)])
            if result.returncode != 0:
                print(f"{p['name']:40s} failed: {result.stderr.strip()}")
                continue
            line = f"{p['name']:40s} {frames / seconds:6.1f} fps ({seconds:.1f} s)"
            if not args.no_ffmpeg:
                options = json.loads(subprocess.run(
                    [cli, "options", "--profile", str(p["index"]), str(clip), "--json"],
                    capture_output=True, text=True, check=True).stdout)
                target = os.path.join(folder, "ffmpeg" + Path(options["output"]["file"]).suffix)
                tool, done = timed(["ffmpeg", "-v", "error", "-y",
                                    *shlex.split(options["input"]["options"]), "-i", str(clip),
                                    *shlex.split(options["output"]["options"]), target])
                if done.returncode == 0:
                    ratio = seconds / tool
                    verdict = "ok" if ratio <= RATIO_TARGET else "MISS"
                    line += f"  ffmpeg {tool:.1f} s, ratio {ratio:.2f} {verdict}"
                else:
                    line += f"  ffmpeg failed: {done.stderr.strip()[:80]}"
            print(line, flush=True)
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
