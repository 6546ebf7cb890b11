#!/usr/bin/env python3
"""A phone profile on a 720p source: the engine against Debian's ffmpeg, a DVD
title against the same content from a file, and the threads of one task.

    bench_pipeline.py PATH/TO/clivora-cli [--runs 5] [--seconds 60] [--skip-dvd]
                      [--hdr] [--busy]

Makes once (reused) in media/ beside this script:
- a 1280x720 30 fps H.264/AAC clip of moving test pictures with grain, so that
  the encoders have real work to do;
- a PAL DVD of the same pictures (ffmpeg -target pal-dvd, dvdauthor) with
  its title's program stream kept as a file beside it.

1. The H.264 phone profile (the builder's strings from `clivora-cli options`)
   through `clivora-cli transcode` and through `ffmpeg` with the same strings,
   alternating, RUNS times each: median wall-clock time, median CPU time
   (user + system of the child and its threads) and peak resident memory.
2. The same profile on the DVD title (`clivora-cli convert --dvd`) and on its
   program stream as a file (`clivora-cli convert`), alternating: medians.
3. One engine task of part 1 with its threads sampled from /proc every 50 ms:
   CPU seconds per thread, by name ("task": reading, decoding, filters, sound
   and muxing; "video-encoder": the thread that hands frames to the encoder).

With --hdr the source of part 1 is a 1920x1080 10-bit PQ (BT.2020) HEVC clip
with mastering metadata, so both sides run the same tone-mapping chain; the DVD
part is left out. With --busy, `sha256sum /dev/zero` runs beside every
measurement, as another program the user runs would.

Targets, in the same run: engine wall <= 1.00 x ffmpeg (1.05 x with --hdr) and
engine CPU <= 1.02 x ffmpeg (part 1); DVD title <= 1.05 x file (part 2). A miss
is reported, not an error: the script exits 0 unless it cannot run at all.
"""
import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench_engine import MEDIA, last_line, made  # noqa: E402

WALL_TARGET = 1.00
HDR_WALL_TARGET = 1.05
CPU_TARGET = 1.02
DVD_TARGET = 1.05
PROFILE = "Other Phone 800x480 H.264 (*.mp4)"
FF = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]


def make_source(seconds):
    MEDIA.mkdir(parents=True, exist_ok=True)
    pictures = (f"testsrc2=size=1280x720:rate=30:duration={seconds},"
                "noise=alls=10:allf=t+u")
    sound = f"sine=frequency=440:beep_factor=4:sample_rate=48000:duration={seconds}"
    return made(MEDIA / f"source_1280x720_30fps_{seconds}s.mp4", [
        FF + ["-f", "lavfi", "-i", pictures, "-f", "lavfi", "-i", sound,
              "-c:v", "libx264", "-preset", "veryfast", "-b:v", "4000k", "-pix_fmt", "yuv420p",
              "-c:a", "aac", "-b:a", "128k", "-ac", "2", "-t", str(seconds), "-f", "mp4", "{tmp}"]])


def make_hdr_source(seconds):
    pictures = (f"testsrc2=size=1920x1080:rate=30:duration={seconds},noise=alls=10:allf=t+u,"
                "format=yuv420p10le,setparams=color_primaries=bt2020:color_trc=smpte2084:"
                "colorspace=bt2020nc")
    sound = f"sine=frequency=440:sample_rate=48000:duration={seconds}"
    x265 = ("log-level=error:hdr10=1:max-cll=1000,400:master-display="
            "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)")
    return made(MEDIA / f"source_1920x1080_pq_{seconds}s.mp4", [
        FF + ["-f", "lavfi", "-i", pictures, "-f", "lavfi", "-i", sound,
              "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", x265,
              "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
              "-tag:v", "hvc1", "-c:a", "aac", "-t", str(seconds), "-f", "mp4", "{tmp}"]])


def start_busy_neighbour():
    """Another CPU-bound program on the machine: `sha256sum /dev/zero`."""
    return subprocess.Popen(["sha256sum", "/dev/zero"], stdout=subprocess.DEVNULL)


def make_dvd(source, seconds):
    """The title's program stream and a disc folder holding it as title 1."""
    title = made(MEDIA / f"dvd_title_{seconds}s.mpg", [
        FF + ["-i", str(source), "-target", "pal-dvd", "-aspect", "16:9", "-b:v", "5000k",
              "-ac", "2", "-f", "dvd", "{tmp}"]])
    chapters = ",".join(str(t) for t in range(0, seconds, 20)) or "0"
    disc = made(MEDIA / f"dvd_disc_{seconds}s", [
        ["dvdauthor", "-o", "{tmp}", "-t", "-c", chapters, str(title)],
        ["dvdauthor", "-o", "{tmp}", "-T"]])
    return title, disc


def measure(cmd):
    """Runs cmd; returns (wall s, CPU s, peak MB, return code, output)."""
    with tempfile.TemporaryFile() as log:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        log.seek(0)
        text = log.read().decode("utf-8", "replace")
    return (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0,
            os.waitstatus_to_exitcode(status), text)


def builder_strings(cli, profile, source, out_dir):
    result = subprocess.run([str(cli), "options", "--profile", profile, str(source),
                             "--output", str(out_dir), "--json"],
                            capture_output=True, text=True, check=True)
    return json.loads(result.stdout)


def alternate(sides, runs, before=None):
    """Runs each (name, cmd) of `sides` in turn, `runs` rounds; returns
    {name: [(wall, cpu, mb)...]} or raises RuntimeError with the failure."""
    results = defaultdict(list)
    for _ in range(runs):
        for name, cmd in sides:
            if before:
                before()
            wall, cpu, mb, rc, text = measure(cmd)
            if rc != 0:
                raise RuntimeError(f"{name} exit {rc}: {last_line(text)}")
            results[name].append((wall, cpu, mb))
    return results


def medians(samples):
    return (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
            max(s[2] for s in samples))


def thread_use(cmd):
    """CPU seconds per thread name of one run, sampled from /proc."""
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    seen = {}   # tid -> (name, cpu ticks)
    tick = os.sysconf("SC_CLK_TCK")
    done = threading.Event()

    def processes():
        """The program and the worker processes it started (from any of its threads)."""
        pids = [proc.pid]
        try:
            for tid in os.listdir(f"/proc/{proc.pid}/task"):
                with open(f"/proc/{proc.pid}/task/{tid}/children") as f:
                    pids += [int(p) for p in f.read().split()]
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass
        return pids

    def sample():
        while not done.is_set():
            for pid in processes():
                try:
                    for tid in os.listdir(f"/proc/{pid}/task"):
                        with open(f"/proc/{pid}/task/{tid}/stat") as f:
                            text = f.read()
                        name = text[text.index("(") + 1:text.rindex(")")]
                        fields = text[text.rindex(")") + 2:].split()
                        seen[tid] = (name, int(fields[11]) + int(fields[12]))
                except (FileNotFoundError, ProcessLookupError, ValueError):
                    pass
            time.sleep(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    start = time.perf_counter()
    _, _, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    done.set()
    sampler.join()
    by_name = defaultdict(lambda: [0, 0.0])
    main_tid = str(proc.pid)
    main_name = seen.get(main_tid, ("", 0))[0]
    for tid, (name, ticks) in seen.items():
        # The task thread reads, decodes, filters, and encodes and writes the
        # sound; the codec libraries' threads keep their process's name
        # (clivora-task for a task in its worker process).
        if tid == main_tid:
            label = "main (waits for the task)"
        elif name == main_name:
            label = "library threads of the program"
        elif name == "clivora-task":
            label = "worker: its main and codec threads"
        else:
            label = name
        by_name[label][0] += 1
        by_name[label][1] += ticks / tick
    return wall, usage.ru_utime + usage.ru_stime, by_name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", help="path of clivora-cli")
    parser.add_argument("--runs", type=int, default=5, help="runs per side (median counts)")
    parser.add_argument("--seconds", type=int, default=60, help="length of the source clip")
    parser.add_argument("--skip-dvd", action="store_true", help="leave out the DVD part")
    parser.add_argument("--hdr", action="store_true", help="a 1080p PQ source; no DVD part")
    parser.add_argument("--busy", action="store_true",
                        help="run sha256sum /dev/zero beside the measurements")
    args = parser.parse_args()
    wall_target = HDR_WALL_TARGET if args.hdr else WALL_TARGET

    cli = Path(args.cli).resolve()
    for tool in ("ffmpeg", "dvdauthor"):
        if not shutil.which(tool):
            print(f"bench_pipeline: {tool} not found", file=sys.stderr)
            return 1
    if not cli.exists():
        print(f"bench_pipeline: {cli} not found", file=sys.stderr)
        return 1
    profiles = json.loads(subprocess.run([str(cli), "profiles", "--json"], capture_output=True,
                                         text=True, check=True).stdout)
    profile = next((str(p["index"]) for p in profiles if p["name"] == PROFILE), None)
    if profile is None:
        print(f"bench_pipeline: no profile named {PROFILE!r}", file=sys.stderr)
        return 1

    source = make_hdr_source(args.seconds) if args.hdr else make_source(args.seconds)
    work = Path(tempfile.mkdtemp(prefix="pipeline-", dir=MEDIA))
    misses = 0
    neighbour = start_busy_neighbour() if args.busy else None
    try:
        out_dir = work / "out"
        out_dir.mkdir()
        s = builder_strings(cli, profile, source, out_dir)
        out = s["output"]
        engine_cmd = [str(cli), "transcode", "--input", str(source), "--input-options",
                      s["input"]["options"], "--output", out["file"], "--output-options",
                      out["options"]]
        ffmpeg_cmd = (FF + shlex.split(s["input"]["options"]) + ["-i", str(source)] +
                      shlex.split(out["options"]) + [out["file"]])
        print(f"{PROFILE} on {source.name}, {os.cpu_count()} processors, median of {args.runs}"
              f"{', sha256sum running beside' if args.busy else ''}, "
              f"load {os.getloadavg()[0]:.1f} at the start")
        print(f"options:{out['options']}")
        res = alternate([("engine", engine_cmd), ("ffmpeg", ffmpeg_cmd)], args.runs)
        (ew, ec, em), (fw, fc, fm) = medians(res["engine"]), medians(res["ffmpeg"])
        wall_ok, cpu_ok = ew / fw <= wall_target, ec / fc <= CPU_TARGET
        misses += (not wall_ok) + (not cpu_ok)
        print(f"\n{'':8} {'wall s':>8} {'CPU s':>8} {'peak MB':>8}")
        print(f"{'engine':8} {ew:8.2f} {ec:8.2f} {em:8.1f}")
        print(f"{'ffmpeg':8} {fw:8.2f} {fc:8.2f} {fm:8.1f}")
        print(f"wall {ew / fw:.3f} x ffmpeg (target <= {wall_target}) "
              f"{'PASS' if wall_ok else 'MISS'}; CPU {ec / fc:.3f} x ffmpeg "
              f"(target <= {CPU_TARGET}) {'PASS' if cpu_ok else 'MISS'}")

        if not (args.skip_dvd or args.hdr):
            title, disc = make_dvd(source, args.seconds)
            dvd_cmd = [str(cli), "convert", "--profile", profile, "--dvd", str(disc),
                       "--title", "1", "--output", str(out_dir)]
            file_cmd = [str(cli), "convert", "--profile", profile, str(title),
                        "--output", str(out_dir)]

            def empty():
                shutil.rmtree(out_dir, ignore_errors=True)
                out_dir.mkdir()

            res = alternate([("dvd", dvd_cmd), ("file", file_cmd)], args.runs, before=empty)
            (dw, dc, dm), (lw, lc, lm) = medians(res["dvd"]), medians(res["file"])
            dvd_ok = dw / lw <= DVD_TARGET
            misses += not dvd_ok
            print(f"\nDVD title against its program stream as a file ({title.name})")
            print(f"{'dvd':8} {dw:8.2f} {dc:8.2f} {dm:8.1f}")
            print(f"{'file':8} {lw:8.2f} {lc:8.2f} {lm:8.1f}")
            print(f"DVD {dw / lw:.3f} x file (target <= {DVD_TARGET}) "
                  f"{'PASS' if dvd_ok else 'MISS'}")

        wall, cpu, by_name = thread_use(engine_cmd)
        print(f"\nthreads of one engine task: {wall:.2f} s wall, {cpu:.2f} s CPU"
              f" ({cpu / wall:.2f} processors busy on average)")
        for name, (count, seconds) in sorted(by_name.items(), key=lambda kv: -kv[1][1]):
            print(f"  {name:34} x{count:<3} {seconds:7.2f} s CPU")
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print(f"bench_pipeline: ERROR {e}")
        misses += 1
    finally:
        if neighbour:
            neighbour.kill()
            neighbour.wait()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{misses} miss(es)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
