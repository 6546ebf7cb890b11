#!/usr/bin/env python3
"""Batch conversion: four tasks two at a time against the same four one at a time.

    bench_batch.py PATH/TO/clivora-cli [--runs 3] [--seconds 10] [--tasks 4]

Each task converts a 10-second 640x480 25 fps clip with a catalogue profile
whose video encoder runs on one thread (wmv2, h263). The batch converts the
clip TASKS times through `clivora-cli convert --batch 1` and `--batch 2`,
alternating the two, and keeps the best wall-clock time of each.

Two sources, both made once and reused in media/ beside this script:
- a WMV clip (wmv2 + wmav2): its decoder runs on one thread as well, so one
  task keeps one processor busy and the ratio shows what running two tasks
  at once gains. The target applies to these rows.
- the MPEG-4/MP3 AVI clip of bench_engine.py: the MPEG-4 decoder already
  spreads one task over several threads, so a second task at once gains
  less. Shown for reference.

Beside each ratio it prints, for one task of the same profile and source, the
engine's time against Debian's ffmpeg given the same option strings (what
bench_engine.py measures), so a slow engine and a poor batch can be told apart.

Target: time(N=2) / time(N=1) <= 0.6 for the WMV source on a machine with at
least two processors. A miss is reported, not an error: the script exits 0
unless it cannot run at all.
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench_engine import MEDIA, last_line, make_clip, make_source, measure  # noqa: E402

BATCH_RATIO_TARGET = 0.6

# Catalogue profiles by name: the builder's own option strings for each.
PROFILES = [
    "WMV Video (*.wmv)",                   # wmv2 + wmav2, 640x480
    "Other Phone 176x144 H.263 (*.3gp)",   # h263 + AAC, 176x144
]


def make_wmv_source(seconds):
    """The WMV source clip (wmv2 + wmav2)."""
    return make_clip(f"source_640x480_25fps_{seconds}s.wmv", seconds,
                     ["-c:v", "wmv2", "-b:v", "2000k", "-c:a", "wmav2", "-f", "asf"])


def profile_indices(cli):
    result = subprocess.run([str(cli), "profiles", "--json"], capture_output=True, text=True,
                            check=True)
    return {p["name"]: str(p["index"]) for p in json.loads(result.stdout)}


def settings(cli, profile, source, out_dir):
    result = subprocess.run([str(cli), "options", "--profile", profile, str(source),
                             "--output", str(out_dir), "--json"],
                            capture_output=True, text=True, check=True)
    return json.loads(result.stdout)


def timed(cmd, out_dir):
    """One run into an emptied out_dir: (seconds, error text or None)."""
    shutil.rmtree(out_dir, ignore_errors=True)
    out_dir.mkdir(parents=True)
    secs, _, rc, text = measure(cmd)
    return secs, (None if rc == 0 else f"exit {rc}: {last_line(text)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", help="path of clivora-cli")
    parser.add_argument("--runs", type=int, default=3, help="runs per side (best counts)")
    parser.add_argument("--seconds", type=int, default=10, help="length of the source clip")
    parser.add_argument("--tasks", type=int, default=4, help="conversions in the batch")
    args = parser.parse_args()

    cli = Path(args.cli).resolve()
    if not cli.exists():
        print(f"bench_batch: {cli} not found", file=sys.stderr)
        return 1
    if not shutil.which("ffmpeg"):
        print("bench_batch: ffmpeg not found", file=sys.stderr)
        return 1

    sources = [("WMV", make_wmv_source(args.seconds), True),
               ("MPEG-4", make_source(args.seconds), False)]
    indices = profile_indices(cli)
    work = Path(tempfile.mkdtemp(prefix="batch-", dir=MEDIA))
    print(f"{args.seconds} s sources, {args.tasks} conversions per batch, best of {args.runs},"
          f" {os.cpu_count()} processors")
    rows = []
    try:
        for kind, source, targeted in sources:
            for name in PROFILES:
                label = f"{kind} -> {name}"
                profile = indices.get(name)
                if profile is None:
                    rows.append((label, targeted, None, f"no profile named {name!r}"))
                    continue
                out_dir = work / "out"
                best = {}
                error = None

                # One task: the engine against ffmpeg with the builder's strings.
                s = settings(cli, profile, source, out_dir)
                output = s["output"]
                single = {
                    "engine": [str(cli), "transcode", "--input", str(source),
                               "--input-options", s["input"]["options"], "--output",
                               output["file"], "--output-options", output["options"]],
                    "ffmpeg": (["ffmpeg", "-y", "-nostdin", "-hide_banner", "-loglevel", "error"]
                               + shlex.split(s["input"]["options"]) + ["-i", str(source)]
                               + shlex.split(output["options"]) + [output["file"]]),
                }
                batch = {n: [str(cli), "convert", "--profile", profile,
                             *[str(source)] * args.tasks, "--batch", str(n),
                             "--output", str(out_dir)] for n in (1, 2)}
                sides = list(single.items()) + [(f"N={n}", cmd) for n, cmd in batch.items()]
                for _ in range(args.runs):
                    for side, cmd in sides:
                        secs, error = timed(cmd, out_dir)
                        if error:
                            error = f"{side} {error}"
                            break
                        best[side] = min(best.get(side, secs), secs)
                    if error:
                        break
                rows.append((label, targeted, best, error))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"\n{'source -> profile':46} {'engine s':>9} {'ffmpeg s':>9} {'ratio':>6}"
          f" {'N=1 s':>8} {'N=2 s':>8} {'N2/N1':>6} {'batch':>5}")
    misses = 0
    for label, targeted, best, error in rows:
        if error:
            print(f"{label:46} ERROR {error}")
            misses += 1
            continue
        single = best["engine"] / best["ffmpeg"]
        ratio = best["N=2"] / best["N=1"]
        ok = ratio <= BATCH_RATIO_TARGET
        misses += targeted and not ok
        verdict = ("PASS" if ok else "MISS") if targeted else "info"
        print(f"{label:46} {best['engine']:9.3f} {best['ffmpeg']:9.3f} {single:6.3f}"
              f" {best['N=1']:8.3f} {best['N=2']:8.3f} {ratio:6.3f} {verdict:>5}")
    print(f"target: {args.tasks} tasks from the WMV source, time N=2 / time N=1 <="
          f" {BATCH_RATIO_TARGET}; {misses} miss(es)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
