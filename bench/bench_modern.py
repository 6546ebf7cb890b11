#!/usr/bin/env python3
"""Speed of the profiles of today's targets (the "Modern" page) on 1080p30.

    bench_modern.py PATH/TO/clivora-cli [--seconds 4] [--no-ffmpeg] [--handbrake]

Makes (once, reused) a 1080p30 testsrc2 clip with a tone in media/ beside this
script, converts it with each Modern profile through `clivora-cli convert`
(VBR off, the profile's own settings) and prints frames per second. Unless
--no-ffmpeg is given, the same option strings (`clivora-cli options --json`)
also run through Debian's ffmpeg tool, and the wall-time ratio is printed
(target <= 1.02 x ffmpeg). A miss is reported, not an error. The two run in
the order ours, ffmpeg, ffmpeg, ours, and each side's time is the mean of its
two runs, so that a machine whose speed drifts during a profile favours
neither; one conversion before all of them is not timed, as the first
conversion after an idle spell pays for memory the system took back.

With --handbrake, each output is also compared with HandBrakeCLI's nearest
built-in preset (Debian's handbrake-cli, installed here with apt-get when it is
missing) given the same picture size and frame rate. The preset's constant
quality (RF, in one pass) is searched until HandBrake's file is within 5 % of
ours in size, as a bit-rate target misses it by far for VP9 and AV1: SSIM
against the source and the time of that matched run side by side (target:
equal SSIM in no more time).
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


# HandBrake's built-in preset nearest to each codec and picture height.
HANDBRAKE_PRESETS = {
    ("h264", 1080): "Fast 1080p30",
    ("hevc", 1080): "H.265 MKV 1080p30",
    ("hevc", 2160): "Fast 2160p60 4K HEVC",
    ("av1", 1080): "Fast 2160p60 4K AV1",
    ("vp9", 1080): "VP9 MKV 1080p30",
}
SSIM_TOLERANCE = 0.002


def ensure_handbrake():
    if shutil.which("HandBrakeCLI"):
        return True
    subprocess.run(["apt-get", "install", "-y", "-q", "handbrake-cli"],
                   stdout=subprocess.DEVNULL, check=False)
    return shutil.which("HandBrakeCLI") is not None


def video_facts(path):
    """Codec, width, height and video bit rate (bit/s) of a file's first video stream."""
    result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                             "-show_entries", "stream=codec_name,width,height,bit_rate:format=duration,bit_rate",
                             "-of", "json", str(path)], capture_output=True, text=True, check=True)
    facts = json.loads(result.stdout)
    stream, container = facts["streams"][0], facts["format"]
    rate = stream.get("bit_rate") or container.get("bit_rate")
    return stream["codec_name"], stream["width"], stream["height"], int(rate)


def ssim(output, source, width, height):
    """Mean SSIM of `output` against `source`, both scaled to the source's size."""
    result = subprocess.run(
        ["ffmpeg", "-v", "info", "-nostats", "-i", str(output), "-i", str(source), "-lavfi",
         f"[0:v]scale={width}:{height}:flags=bicubic[a];[1:v]scale={width}:{height}[b];[a][b]ssim",
         "-f", "null", "-"], capture_output=True, text=True)
    for line in result.stderr.splitlines():
        if "SSIM" in line and "All:" in line:
            return float(line.split("All:")[1].split()[0])
    return None


# HandBrake's quality scale of each encoder whose preset is a constant-quality
# one: the RF range searched. Its VP9 preset is a two-pass bit-rate one: it keeps
# its two passes, and the bit rate asked for is corrected by the size each run
# gives (it overshoots ours by far at our own rate).
HANDBRAKE_RF = {"h264": (10, 45), "hevc": (10, 45), "av1": (10, 63)}
SIZE_MATCH = 0.05
SEARCH_STEPS = 7


def handbrake_at_size(clip, preset, codec, width, height, wanted, target):
    """Runs the preset at the RF (bisection: a larger RF gives a smaller file) or, for
    a bit-rate preset, at the bit rate whose file comes nearest `wanted` bytes.
    Returns (seconds, bytes, setting) of the nearest run, kept at `target`, or an
    error text."""
    common = ["HandBrakeCLI", "-i", str(clip), "--preset", preset, "-w", str(width), "-l",
              str(height), "--non-anamorphic", "--crop", "0:0:0:0", "-r", "30", "--cfr"]
    size_wanted, rate = wanted[0], wanted[1] // 1000
    low, high = HANDBRAKE_RF.get(codec, (None, None))
    best = None
    for _ in range(SEARCH_STEPS):
        attempt = target + ".try.mkv"
        if low is None:
            setting, arguments = f"{rate} kbit/s", ["-b", str(rate)]
        else:
            rf = round((low + high) / 2, 1)
            setting, arguments = f"RF {rf}", ["-q", str(rf), "--no-two-pass"]
        seconds, done = timed([*common, "-o", attempt, *arguments])
        if done.returncode != 0 or not os.path.exists(attempt):
            return f"HandBrake failed: {done.stderr.strip()[-80:]}"
        size = os.path.getsize(attempt)
        if best is None or abs(size - size_wanted) < abs(best[1] - size_wanted):
            os.replace(attempt, target)
            best = (seconds, size, setting)
        if abs(size - size_wanted) <= SIZE_MATCH * size_wanted:
            break
        if low is None:
            # The rate it asked for, corrected by how far the size missed.
            rate = max(1, round(rate * size_wanted / size))
        elif size > size_wanted:
            low = rf
        else:
            high = rf
    return best


def ours_at_size(convert, clip, wanted, rate, folder):
    """Converts `clip` again (`convert`: the command up to its flags) at the video bit rate whose
    file comes nearest `wanted` bytes, starting from `rate` bit/s and correcting it
    by how far each size missed. Returns (seconds, path, setting) of the nearest."""
    best = None
    for step in range(SEARCH_STEPS):
        attempt = os.path.join(folder, f"ours-{step}")
        os.mkdir(attempt)
        seconds, _ = timed([*convert, "--set", f"OutVideoBitRate={rate}", "--output", attempt,
                            str(clip)])
        written = [os.path.join(attempt, f) for f in os.listdir(attempt)]
        if not written:
            break
        size = os.path.getsize(written[0])
        if best is None or abs(size - wanted) < abs(best[1] - wanted):
            best = (seconds, size, written[0], f"{rate // 1000} kbit/s")
        if abs(size - wanted) <= SIZE_MATCH * wanted:
            break
        rate = max(1000, round(rate * wanted / size))
    return best and (best[0], best[2], best[3])


def compare_with_handbrake(ours, seconds, clip, folder, convert):
    codec, width, height, bit_rate = video_facts(ours)
    preset = HANDBRAKE_PRESETS.get((codec, 2160 if height > 1080 else 1080))
    if preset is None:
        return f"  HandBrake: no preset for {codec}"
    target = os.path.join(folder, "handbrake.mkv")
    matched = handbrake_at_size(clip, preset, codec, width, height,
                                (os.path.getsize(ours), bit_rate), target)
    if isinstance(matched, str):
        return "  " + matched
    tool, theirs_size, setting = matched
    ours_setting = ""
    if codec not in HANDBRAKE_RF and abs(theirs_size - os.path.getsize(ours)) > SIZE_MATCH * theirs_size:
        # Its bit-rate preset cannot come down to our size: ours goes up to its
        # size instead, as a user raising the bit rate would.
        again = ours_at_size(convert, clip, theirs_size, bit_rate, folder)
        if again:
            seconds, ours, ours_setting = again
            ours_setting = f" (ours at {ours_setting})"
    src_w, src_h = video_facts(clip)[1:3]
    ours_ssim, theirs_ssim = ssim(ours, clip, src_w, src_h), ssim(target, clip, src_w, src_h)
    if ours_ssim is None or theirs_ssim is None:
        return "  HandBrake: SSIM not measured"
    size_ratio = os.path.getsize(ours) / os.path.getsize(target)
    verdict = ("ok" if ours_ssim >= theirs_ssim - SSIM_TOLERANCE and seconds <= tool
               else "MISS")
    return (f"\n    vs HandBrake '{preset}' at {setting}{ours_setting}: "
            f"SSIM {ours_ssim:.4f} / {theirs_ssim:.4f}, "
            f"time {seconds:.1f} s / {tool:.1f} s, size ratio {size_ratio:.2f} {verdict}")


def compare_with_ffmpeg(cli, profile, clip, folder, ours, seconds):
    """Runs ffmpeg twice and ours once more (ours' first run is `seconds`);
    returns ours' mean time and the comparison's text."""
    options = json.loads(subprocess.run(
        [cli, "options", "--profile", str(profile["index"]), str(clip), "--json"],
        capture_output=True, text=True, check=True).stdout)
    target = os.path.join(folder, "ffmpeg" + Path(options["output"]["file"]).suffix)
    tool_args = ["ffmpeg", "-v", "error", "-y", *shlex.split(options["input"]["options"]),
                 "-i", str(clip), *shlex.split(options["output"]["options"]), target]
    tool, done = timed(tool_args)
    tool_again, _ = timed(tool_args)
    # The second run of ours writes elsewhere: the first output stays for the
    # HandBrake comparison.
    with tempfile.TemporaryDirectory() as again:
        seconds_again, _ = timed([*ours[:-2], again, ours[-1]])
    seconds = (seconds + seconds_again) / 2
    if done.returncode != 0:
        return seconds, f"  ffmpeg failed: {done.stderr.strip()[:80]}"
    tool = (tool + tool_again) / 2
    ratio = seconds / tool
    verdict = "ok" if ratio <= RATIO_TARGET else "MISS"
    return seconds, f"  ffmpeg {tool:.1f} s, ratio {ratio:.3f} {verdict}"


def timed(args):
    start = time.monotonic()
    result = subprocess.run(args, capture_output=True, text=True)
    return time.monotonic() - start, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--seconds", type=int, default=4)
    parser.add_argument("--no-ffmpeg", action="store_true")
    parser.add_argument("--handbrake", action="store_true")
    args = parser.parse_args()
    if args.handbrake and not ensure_handbrake():
        print("HandBrakeCLI is not installed and could not be installed", file=sys.stderr)
        return 1
    cli = os.path.abspath(args.cli)
    clip = make_clip(args.seconds)
    frames = 30 * args.seconds
    listing = json.loads(subprocess.run([cli, "profiles", "--json"], capture_output=True,
                                        text=True, check=True).stdout)
    profiles = [p for p in listing if p["category"] == MODERN_PAGE]
    print(f"{frames} frames of 1080p30, {os.cpu_count()} processors, "
          f"load {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory() as warm_up:
        # Not timed (see the top of this file).
        subprocess.run([cli, "convert", "--profile", str(profiles[0]["index"]), "--output",
                        warm_up, str(clip)], capture_output=True)
    with tempfile.TemporaryDirectory() as out:
        for p in profiles:
            folder = tempfile.mkdtemp(dir=out)
            ours = [cli, "convert", "--profile", str(p["index"]), "--output", folder, str(clip)]
            seconds, result = timed(ours)
            if result.returncode != 0:
                print(f"{p['name']:40s} failed: {result.stderr.strip()}")
                continue
            comparison = ""
            if not args.no_ffmpeg:
                seconds, comparison = compare_with_ffmpeg(cli, p, clip, folder, ours, seconds)
            line = f"{p['name']:40s} {frames / seconds:6.1f} fps ({seconds:.1f} s){comparison}"
            if args.handbrake:
                written = [f for f in os.listdir(folder) if not f.startswith("ffmpeg")]
                line += compare_with_handbrake(os.path.join(folder, written[0]), seconds, clip,
                                               folder, ours[:4])
            print(line, flush=True)
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
