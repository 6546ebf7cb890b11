#!/usr/bin/env python3
"""The preview player against Debian's ffmpeg 5.1.

    bench_player.py PATH/TO/bench_player [--seconds 30]

Makes (once, reused) a 1920x1080 30 fps H.264 clip with AAC sound in media/
beside this script, plays it through the engine's player (bench_player: SDL's
dummy sound driver, every picture scaled to the preview's size) and, in the
same run, decodes it with `ffmpeg -i CLIP -f null -` and makes exact seeks
with `ffmpeg -ss T -i CLIP -frames:v 1 -f null -`.

Each side runs --rounds times (default 3), alternating; CPU figures are
medians, late pictures and offsets the worst round.

Targets: no picture presented late by more than one picture interval; picture
and sound at most 40 ms apart; CPU time per second played <= 1.2 x ffmpeg's
CPU time per second of the clip; an exact seek to the picture on show <= 1.1 x
ffmpeg's time for the same seek. The peak memory is reported beside ffmpeg's.
A miss is reported, not an error.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from bench_engine import MEDIA, made  # noqa: E402

SEEKS = [5.0, 12.345678, 20.0, 27.5, 1.0]


def make_clip(seconds):
    MEDIA.mkdir(parents=True, exist_ok=True)
    return made(MEDIA / f"player_1080p30_{seconds}s.mp4", [[
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate=30:duration={seconds}",
        "-f", "lavfi", "-i",
        f"sine=frequency=440:beep_factor=4:sample_rate=48000:duration={seconds}",
        "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-ac", "2", "-b:a", "192k", "-t", str(seconds), "{tmp}"]])


def run_child(cmd):
    """Wall seconds, CPU seconds and peak MB of one child process."""
    start = time.monotonic()
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench_player: {cmd[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, output


def verdict(ok):
    return "ok" if ok else "MISSED"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench_player")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--rounds", type=int, default=3,
                        help="player and ffmpeg runs, alternating; CPU figures are medians, "
                             "late pictures and offsets the worst round")
    args = parser.parse_args()
    clip = make_clip(args.seconds)

    # Single runs of either side vary by a fifth on a virtual machine:
    # alternate them and compare medians.
    rounds, ff_cpus, ff_peaks = [], [], []
    for _ in range(max(1, args.rounds)):
        _, _, _, output = run_child([args.bench_player, str(clip), *map(str, SEEKS)])
        rounds.append(json.loads(output))
        _, cpu, peak, _ = run_child(["ffmpeg", "-nostdin", "-v", "error", "-i", str(clip),
                                     "-f", "null", "-"])
        ff_cpus.append(cpu)
        ff_peaks.append(peak)
    player = dict(rounds[0])
    for key in ("late", "dropped", "maxOffsetMs", "peakMB"):
        player[key] = max(r[key] for r in rounds)
    for key in ("cpuPerSecond", "seekMs", "playedSeconds"):
        player[key] = statistics.median(r[key] for r in rounds)
    player["pictures"] = min(r["pictures"] for r in rounds)
    player["sound"] = all(r["sound"] for r in rounds)
    ff_cpu, ff_peak = statistics.median(ff_cpus), max(ff_peaks)
    ff_seeks = []
    for t in SEEKS:
        wall, _, _, _ = run_child(["ffmpeg", "-nostdin", "-v", "error", "-ss", str(t), "-i",
                                   str(clip), "-frames:v", "1", "-f", "null", "-"])
        ff_seeks.append(wall * 1000)
    ff_seek = statistics.median(ff_seeks)

    cpu_ratio = player["cpuPerSecond"] / (ff_cpu / args.seconds)
    seek_ratio = player["seekMs"] / ff_seek
    print(f"clip: {clip.name} ({args.seconds} s, 1920x1080, 30 fps, AAC), {len(rounds)} round(s); "
          f"player CPU/s by round {[round(r['cpuPerSecond'], 3) for r in rounds]}, "
          f"ffmpeg {[round(c / args.seconds, 3) for c in ff_cpus]}")
    print(f"pictures shown {player['pictures']}, left out as late {player['dropped']}, sound {'yes' if player['sound'] else 'no'}, "
          f"played in {player['playedSeconds']:.2f} s")
    print(f"late pictures (> one interval): {player['late']}  target 0  "
          f"{verdict(player['late'] == 0)}")
    print(f"largest picture/sound offset: {player['maxOffsetMs']:.1f} ms  target <= 40 ms  "
          f"{verdict(player['maxOffsetMs'] <= 40)}")
    print(f"CPU per second played: player {player['cpuPerSecond']:.3f} s, "
          f"ffmpeg -f null {ff_cpu / args.seconds:.3f} s -> {cpu_ratio:.2f}x  target <= 1.2x  "
          f"{verdict(cpu_ratio <= 1.2)}")
    print(f"peak memory: player {player['peakMB']:.0f} MB, ffmpeg {ff_peak:.0f} MB")
    print(f"exact seek to the picture (median of {len(SEEKS)}): player {player['seekMs']:.1f} ms, "
          f"ffmpeg -ss {ff_seek:.1f} ms -> {seek_ratio:.2f}x  target <= 1.1x  "
          f"{verdict(seek_ratio <= 1.1)}")


if __name__ == "__main__":
    main()
