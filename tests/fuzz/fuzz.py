#!/usr/bin/env python3
"""Mutation fuzzing of clivora-cli from the sanitizer build.

Mutates a small generated seed set - media files of eight containers, the
decoded sound of a seed clip (scaled far out of range, flipped, with
non-finite samples, stored as float PCM beside the seed's pictures), the
test DVD as a folder and as an ISO image, format.dat and Se001.ini - and runs
`clivora-cli probe`, `convert`, `convert --dvd`, `dvd-titles`, `profiles` and
`options` on the results with time limits, for a chosen number of minutes.
Every crash (a signal, or a sanitizer report) and every hang is kept under
OUT/findings/ with its reproducer: the mutated input, the command line and
what the program wrote to stderr. A run of `probe --json` that ends well
but prints text that is no JSON is kept as well.

Usage: fuzz.py --build BUILD_DIR [--minutes N] [--jobs N] [--seed N] [--out DIR]

Outputs of conversions go to a folder inside OUT only (--output is always
given, and HOME and XDG_CONFIG_HOME point inside OUT), so a mutated
Se001.ini never sends files elsewhere. Nothing here talks to the network.
"""
import argparse
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

# Each seed clip: one second, small picture, with sound.
MEDIA_SEEDS = {
    "mp4": ["-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"],
    "mkv": ["-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libvorbis"],
    "avi": ["-c:v", "mpeg4", "-c:a", "libmp3lame"],
    "mpg": ["-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg"],
    "ts": ["-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"],
    "flv": ["-c:v", "flv", "-c:a", "libmp3lame"],
    "wmv": ["-c:v", "wmv2", "-c:a", "wmav2"],
    "webm": ["-c:v", "libvpx", "-c:a", "libvorbis"],
}

SETTINGS_SEED = """[Setup]
OutputDIR={out}
SnapDIR={out}
Snap=JPEG
ThreadMode=3
BatchCount=2
Sound=0
Updata=0
Autoupdata=1
Date=2026-01-01
Date_count=0
LoadDVDMode=1
[ProFiles]
Default=3
Recent0=4
Recent1=12
[LastClick]
Root=Video
Subitem=2
"""

# A conversion task runs in a worker process: the program lives on when the
# worker crashes or stalls, and says so in the task's reason.
WORKER_CRASH_MARK = "The conversion ended unexpectedly"
WORKER_HANG_MARK = "The conversion stopped responding"

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "AddressSanitizer:DEADLYSIGNAL", "ERROR: UndefinedBehaviorSanitizer")

# Time limits per command (seconds): far above what a clean run takes under
# the sanitizers; a DVD question may wait for its helper's own limit.
LIMITS = {"probe": 30, "convert": 120, "sound-convert": 120, "dvd-titles": 200, "dvd-convert": 240, "profiles": 30,
          "options": 30}


def log(*args):
    print(*args, flush=True)


# ---------------------------------------------------------------- mutations

INTERESTING = [0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40]


def mutate_bytes(data, rng, region=None):
    """A few random edits: flips, set bytes, interesting values, multi-byte
    integers, cut, insert, duplicate or delete a chunk."""
    b = bytearray(data)
    lo, hi = region if region else (0, len(b))
    hi = min(hi, len(b))
    if hi <= lo:
        lo, hi = 0, len(b)
    for _ in range(rng.randint(1, 8)):
        if not b:
            b += bytes([rng.randrange(256)])
            continue
        pos = rng.randrange(lo, max(lo + 1, min(hi, len(b))))
        pos = min(pos, len(b) - 1)
        kind = rng.randrange(9)
        if kind == 0:
            b[pos] ^= 1 << rng.randrange(8)
        elif kind == 1:
            b[pos] = rng.randrange(256)
        elif kind == 2:
            b[pos] = rng.choice(INTERESTING)
        elif kind == 3:
            width = rng.choice((2, 4, 8))
            value = rng.choice((0, 1, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF,
                                rng.randrange(1 << (8 * width))))
            chunk = (value & ((1 << (8 * width)) - 1)).to_bytes(width, rng.choice(("big", "little")))
            b[pos:pos + width] = chunk
        elif kind == 4 and region is None:
            del b[rng.randrange(len(b)):]  # cut the end off
        elif kind == 5:
            b[pos:pos] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))
        elif kind == 6:
            n = rng.randint(1, 256)
            b[pos:pos + n] = b''
        elif kind == 7:
            n = rng.randint(1, 256)
            src = rng.randrange(len(b))
            b[pos:pos] = b[src:src + n]
        else:
            n = rng.randint(1, 512)
            b[pos:pos + n] = bytes(rng.randrange(256) for _ in range(min(n, len(b) - pos)))
    return bytes(b)


def mutate_same_size(data, rng, region):
    """Edits that keep every offset (for images, whose tables point into themselves)."""
    b = bytearray(data)
    lo, hi = region
    for _ in range(rng.randint(1, 12)):
        pos = rng.randrange(lo, hi)
        n = rng.choice((1, 1, 2, 4, rng.randint(1, 64)))
        for k in range(n):
            if pos + k < hi:
                b[pos + k] = rng.choice((rng.randrange(256), rng.choice(INTERESTING)))
    return bytes(b)


TEXT_VALUES = ["", "-1", "0", "1", "-2", "99999999999", "-99999999999", "2147483648", "1e308",
               "nan", "inf", "0.0000001", "16385", "241", "abc", "\x00", "A\x00B", "..", "/",
               "\xff\xfe", "1,2,3", "*", "Smart Fit", "-", "0x10", " 7 "]


def mutate_samples(data, rng):
    """Decoded float samples (f32le) scaled far out of range, flipped, or
    laced with NaN, infinities and denormals - what a damaged file can decode
    to and what must never reach an encoder as it is."""
    samples = list(struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4]))
    if not samples:
        return data
    for _ in range(rng.randint(1, 4)):
        start = rng.randrange(len(samples))
        end = min(len(samples), start + rng.choice((1, 16, 512, len(samples))))
        kind = rng.randrange(4)
        if kind == 0:  # scaled: loud, or far outside what any format holds
            factor = rng.choice((2.0, 1e3, 2e9, -2e9, 1e30, -1.0))
            for i in range(start, end):
                samples[i] = max(-3e38, min(3e38, samples[i] * factor))
        elif kind == 1:  # flipped halves of the wave
            for i in range(start, end):
                samples[i] = -samples[i] if samples[i] > 0 else samples[i]
        elif kind == 2:  # non-finite
            value = rng.choice((float("nan"), float("inf"), float("-inf")))
            for i in range(start, end):
                samples[i] = value
        else:  # denormals and the largest floats
            for i in range(start, end):
                samples[i] = rng.choice((1e-45, -1e-45, 3.4e38, -3.4e38))
    return struct.pack("<%df" % len(samples), *samples)


def mutate_text(data, rng):
    """Line and value edits of a text file (INI or XML), then a few bytes."""
    lines = data.split(b"\n")
    for _ in range(rng.randint(1, 4)):
        if not lines:
            break
        i = rng.randrange(len(lines))
        kind = rng.randrange(6)
        if kind == 0:
            del lines[i]
        elif kind == 1:
            lines.insert(rng.randrange(len(lines) + 1), lines[i])
        elif kind == 2:
            j = rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        else:
            value = rng.choice(TEXT_VALUES).encode("latin-1")
            # a value after "=", or between ">" and "</", or inside quotes
            line = lines[i]
            m = (re.search(rb"=(.*)$", line) if b"=" in line and b"<" not in line else
                 re.search(rb">([^<]*)</", line) or re.search(rb'"([^"]*)"', line))
            if m:
                lines[i] = line[:m.start(1)] + value + line[m.end(1):]
            else:
                lines[i] = line + value
    out = b"\n".join(lines)
    if rng.random() < 0.3:
        out = mutate_bytes(out, rng)
    return out


# ---------------------------------------------------------------- seeds

def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)


def make_seeds(seeds, build):
    os.makedirs(seeds, exist_ok=True)
    for ext, codec in MEDIA_SEEDS.items():
        path = os.path.join(seeds, "seed." + ext)
        if os.path.exists(path):
            continue
        run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=s=160x120:r=10:d=1", "-f", "lavfi", "-i", "sine=f=440:r=22050:d=1",
             "-ac", "1", *codec, path + ".part." + ext])
        os.replace(path + ".part." + ext, path)
    dvd = os.path.join(seeds, "dvd")
    run(["bash", os.path.join(REPO, "tests", "dvd", "make-dvd-fixtures.sh"), dvd])
    shutil.copyfile(os.path.join(build, "bin", "format.dat"), os.path.join(seeds, "format.dat"))


# ---------------------------------------------------------------- a worker's program folder

def link_or_copy(src, dst):
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)


def program_folder(build, where):
    """A program folder of its own: the sanitizer build's executables linked
    in (so they take this folder as theirs), format.dat and Se001.ini
    replaceable per run."""
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(os.path.join(where, "Data"))
    bin_dir = os.path.join(build, "bin")
    for program in ("clivora-cli", "clivora-task"):
        if os.path.exists(os.path.join(bin_dir, program)):
            link_or_copy(os.path.join(bin_dir, program), os.path.join(where, program))
    for name in os.listdir(os.path.join(bin_dir, "Data")):
        link_or_copy(os.path.join(bin_dir, "Data", name), os.path.join(where, "Data", name))
    return where


# ---------------------------------------------------------------- one run

class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.runs = {}
        self.crashes = {}
        self.hangs = {}
        self.bad_json = {}
        self.succeeded = {}  # runs that ended with exit status 0
        self.findings = 0

    def add(self, target, verdict, returncode):
        with self.lock:
            self.runs[target] = self.runs.get(target, 0) + 1
            if returncode == 0:
                self.succeeded[target] = self.succeeded.get(target, 0) + 1
            if verdict == "crash":
                self.crashes[target] = self.crashes.get(target, 0) + 1
            elif verdict == "hang":
                self.hangs[target] = self.hangs.get(target, 0) + 1
            elif verdict == "bad-json":
                self.bad_json[target] = self.bad_json.get(target, 0) + 1
            if verdict != "ok":
                self.findings += 1
                return self.findings
        return 0


def execute(cmd, limit, env, cwd):
    """Runs `cmd` in a session of its own; returns (verdict, returncode, stdout, stderr)."""
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, err = proc.communicate()
        return "hang", None, out, err
    text = err.decode("utf-8", "replace")
    said = text + out.decode("utf-8", "replace")
    if proc.returncode < 0 or any(mark in text for mark in SANITIZER_MARKS) or \
            WORKER_CRASH_MARK in said:
        return "crash", proc.returncode, out, err
    if WORKER_HANG_MARK in said:
        return "hang", proc.returncode, out, err
    return "ok", proc.returncode, out, err


def keep_finding(findings, number, verdict, target, cmd, inputs, returncode, out, err):
    where = os.path.join(findings, "%04d-%s-%s" % (number, verdict, target))
    os.makedirs(where, exist_ok=True)
    for src, name in inputs:
        dst = os.path.join(where, name)
        if os.path.isdir(src):
            shutil.copytree(src, dst, symlinks=False)
        elif os.path.exists(src):
            shutil.copyfile(src, dst)
    with open(os.path.join(where, "command.txt"), "w") as f:
        f.write(" ".join(repr(c) for c in cmd) + "\n")
        f.write("exit: %s\n" % returncode)
    with open(os.path.join(where, "stdout.txt"), "wb") as f:
        f.write(out[:200000])
    with open(os.path.join(where, "stderr.txt"), "wb") as f:
        f.write(err[:200000])
    log("  kept", where)


class Worker:
    def __init__(self, number, args, seeds, stats, profiles, deadline):
        self.rng = random.Random(args.seed * 1000 + number)
        self.args = args
        self.seeds = seeds
        self.stats = stats
        self.profiles = profiles
        self.deadline = deadline
        self.home = os.path.join(args.out, "work%d" % number)
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        self.prog = program_folder(args.build, os.path.join(self.home, "program"))
        self.cli = os.path.join(self.prog, "clivora-cli")
        self.outdir = os.path.join(self.home, "out")
        # The programs read their settings from the config folder.
        self.settings_file = os.path.join(self.home, "config", "Clivora", "Se001.ini")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "QT_QPA_PLATFORM": "offscreen",
            "ASAN_OPTIONS": "detect_leaks=1:allocator_may_return_null=1:handle_abort=1",
            "UBSAN_OPTIONS": "print_stacktrace=1",
            "LSAN_OPTIONS": "suppressions=" + os.path.join(REPO, "tools", "lsan.supp"),
        })
        self.reset_program_files()

    def reset_program_files(self):
        shutil.copyfile(os.path.join(self.seeds, "format.dat"), os.path.join(self.prog, "format.dat"))
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        with open(self.settings_file, "w") as f:
            f.write(SETTINGS_SEED.format(out=self.outdir))

    def fresh_out(self):
        shutil.rmtree(self.outdir, ignore_errors=True)
        os.makedirs(self.outdir)

    def check(self, target, cmd, inputs, json_expected=False):
        self.fresh_out()
        verdict, rc, out, err = execute(cmd, LIMITS[target], self.env, self.home)
        if verdict == "ok" and json_expected and rc == 0:
            try:
                json.loads(out.decode("utf-8"))
            except (ValueError, UnicodeDecodeError):
                verdict = "bad-json"
        number = self.stats.add(target, verdict, rc)
        if number:
            log("%s: %s (exit %s)" % (target, verdict, rc))
            keep_finding(os.path.join(self.args.out, "findings"), number, verdict, target, cmd,
                         inputs, rc, out, err)

    # -- targets

    def media(self):
        ext = self.rng.choice(sorted(MEDIA_SEEDS))
        with open(os.path.join(self.seeds, "seed." + ext), "rb") as f:
            data = f.read()
        path = os.path.join(self.home, "input." + self.rng.choice((ext, ext, "mp4", "bin")))
        with open(path, "wb") as f:
            f.write(mutate_bytes(data, self.rng))
        inputs = [(path, os.path.basename(path))]
        self.check("probe", [self.cli, "probe", path, "--json"], inputs, json_expected=True)
        profile = str(self.rng.choice(self.profiles))
        extra = []
        if self.rng.random() < 0.3:
            extra = ["--trim", self.rng.choice(("0.2-0.8", "0.5-5", "3-4"))]
        self.check("convert", [self.cli, "convert", "--profile", profile, path, "--output",
                               self.outdir, *extra], inputs)
        os.unlink(path)

    def sound_samples(self):
        seed = os.path.join(self.seeds, "seed.mkv")
        decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", seed, "-f", "f32le",
                                  "-ac", "1", "-ar", "22050", "-"], capture_output=True).stdout
        raw = os.path.join(self.home, "samples.f32")
        with open(raw, "wb") as f:
            f.write(mutate_samples(decoded, self.rng))
        path = os.path.join(self.home, "loud.mkv")
        codec = self.rng.choice(("pcm_f32le", "pcm_f64le"))
        made = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", seed, "-f", "f32le",
                               "-ar", "22050", "-ac", "1", "-i", raw, "-map", "0:v", "-map", "1:a",
                               "-c:v", "copy", "-c:a", codec, path], capture_output=True)
        os.unlink(raw)
        if made.returncode != 0:
            return
        inputs = [(path, "loud.mkv")]
        self.check("probe", [self.cli, "probe", path, "--json"], inputs, json_expected=True)
        self.check("sound-convert", [self.cli, "convert", "--profile",
                                     str(self.rng.choice(self.profiles)), path, "--output",
                                     self.outdir], inputs)
        os.unlink(path)

    def dvd_folder(self):
        src = os.path.join(self.seeds, "dvd", "disc", "VIDEO_TS")
        disc = os.path.join(self.home, "disc")
        shutil.rmtree(disc, ignore_errors=True)
        os.makedirs(os.path.join(disc, "VIDEO_TS"))
        names = sorted(os.listdir(src))
        for name in names:
            link = os.path.join(disc, "VIDEO_TS", name)
            if name.endswith(".VOB"):
                os.symlink(os.path.join(src, name), link)
            else:
                shutil.copyfile(os.path.join(src, name), link)
        victim = self.rng.choice([n for n in names if n.endswith(".IFO")] * 3 +
                                 [n for n in names if n.endswith(".VOB")])
        both = victim.endswith(".IFO") and self.rng.random() < 0.7
        with open(os.path.join(src, victim), "rb") as f:
            data = f.read()
        mutated = mutate_bytes(data, self.rng) if self.rng.random() < 0.5 else \
            mutate_same_size(data, self.rng, (0, len(data)))
        targets = [victim] + ([victim[:-4] + ".BUP"] if both else [])
        for name in targets:
            path = os.path.join(disc, "VIDEO_TS", name)
            if os.path.islink(path):
                os.unlink(path)
            with open(path, "wb") as f:
                f.write(mutated)
        inputs = [(disc, "disc")]
        self.check("dvd-titles", [self.cli, "dvd-titles", disc, "--json"], inputs)
        if victim.endswith(".VOB") or self.rng.random() < 0.3:
            self.dvd_convert(disc, inputs)

    def dvd_iso(self):
        with open(os.path.join(self.seeds, "dvd", "disc.iso"), "rb") as f:
            data = f.read()
        # Areas of the image: volume and UDF descriptors, the information
        # files (found by their signature), the VOB data.
        ifos = [m.start() for m in re.finditer(rb"DVDVIDEO-V", data) if m.start() % 2048 == 0]
        area = self.rng.randrange(3)
        if area == 0:
            region = (16 * 2048, 300 * 2048)
        elif area == 1 and ifos:
            start = self.rng.choice(ifos)
            region = (start, min(len(data), start + 3 * 2048))
        else:
            region = (300 * 2048, len(data))
        mutated = mutate_same_size(data, self.rng, region)
        if self.rng.random() < 0.1:
            mutated = mutated[:self.rng.randrange(len(mutated))]
        iso = os.path.join(self.home, "disc.iso")
        with open(iso, "wb") as f:
            f.write(mutated)
        inputs = [(iso, "disc.iso")]
        self.check("dvd-titles", [self.cli, "dvd-titles", iso, "--json"], inputs)
        if area == 2 or self.rng.random() < 0.3:
            self.dvd_convert(iso, inputs)
        os.unlink(iso)

    def dvd_convert(self, source, inputs):
        title = str(self.rng.choice((1, 1, 2, 3, 4)))
        self.check("dvd-convert", [self.cli, "convert", "--profile", str(self.rng.choice(self.profiles)),
                                   "--dvd", source, "--title", title, "--chapters", "1-1",
                                   "--output", self.outdir], inputs)

    def program_files(self):
        catalogue = self.rng.random() < 0.5
        name = "format.dat" if catalogue else "Se001.ini"
        path = os.path.join(self.prog, name) if catalogue else self.settings_file
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(mutate_text(data, self.rng))
        inputs = [(path, name)]
        clip = os.path.join(self.seeds, "seed." + self.rng.choice(sorted(MEDIA_SEEDS)))
        if catalogue:
            self.check("profiles", [self.cli, "profiles", "--json"], inputs, json_expected=True)
        profile = str(self.rng.choice(self.profiles + [0, 1, 2]))
        self.check("options", [self.cli, "options", "--profile", profile, clip, "--json"], inputs,
                   json_expected=True)
        if self.rng.random() < 0.3:
            self.check("convert", [self.cli, "convert", "--profile", profile, clip, "--output",
                                   self.outdir], inputs)
        self.reset_program_files()

    def loop(self):
        jobs = ([self.media] * 5 + [self.sound_samples] * 2 + [self.dvd_folder] * 2 +
                [self.dvd_iso] * 2 + [self.program_files] * 2)
        while time.time() < self.deadline:
            self.rng.choice(jobs)()


def quick_profiles(build):
    """Profiles with small pictures (quick to convert) and a few sound-only ones."""
    out = subprocess.run([os.path.join(build, "bin", "clivora-cli"), "profiles", "--json"],
                         capture_output=True, check=True).stdout
    picks = [p["index"] for p in json.loads(out)
             if 0 < p["width"] * p["height"] <= 352 * 288 or p["width"] == 0]
    return picks or [0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the sanitizer build folder")
    parser.add_argument("--minutes", type=float, default=20)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    parser.add_argument("--out", help="work and findings folder (default BUILD/fuzz)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.out = os.path.abspath(args.out or os.path.join(args.build, "fuzz"))
    os.makedirs(os.path.join(args.out, "findings"), exist_ok=True)
    seeds = os.path.join(args.out, "seeds")
    log("fuzz: seeds in", seeds)
    make_seeds(seeds, args.build)
    profiles = quick_profiles(args.build)
    log("fuzz: %d quick profiles, %d job(s), random seed %d, %.1f minutes"
        % (len(profiles), args.jobs, args.seed, args.minutes))
    stats = Stats()
    start = time.time()
    deadline = start + args.minutes * 60
    workers = [Worker(n, args, seeds, stats, profiles, deadline) for n in range(args.jobs)]
    threads = [threading.Thread(target=w.loop) for w in workers]
    for t in threads:
        t.start()
    try:
        while any(t.is_alive() for t in threads):
            time.sleep(60)
            with stats.lock:
                log("fuzz: %.0f min, runs %s, crashes %d, hangs %d" % (
                    (time.time() - start) / 60, dict(sorted(stats.runs.items())),
                    sum(stats.crashes.values()), sum(stats.hangs.values())))
    except KeyboardInterrupt:
        for w in workers:
            w.deadline = 0
        for t in threads:
            t.join()
    summary = {
        "minutes": round((time.time() - start) / 60, 1), "seed": args.seed, "jobs": args.jobs,
        "runs": stats.runs, "exitZero": stats.succeeded, "crashes": stats.crashes, "hangs": stats.hangs,
        "badJson": stats.bad_json,
    }
    with open(os.path.join(args.out, "summary.json"), "w") as f:
        json.dump(summary, f, indent=1)
    log("fuzz: summary", json.dumps(summary))
    log("fuzz: findings in", os.path.join(args.out, "findings"))
    return 1 if stats.crashes or stats.hangs else 0


if __name__ == "__main__":
    sys.exit(main())
