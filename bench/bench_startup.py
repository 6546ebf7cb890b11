"""Start-up time of Clivora: from just before the process starts to the splash
on screen, and to the main window shown when the splash is closed at once
(its timed fade and hold left out). Median of several runs; target: the main
window under 400 ms."""
import os
import statistics
import subprocess
import sys
import time

RUNS = 9
TARGET_MS = 400


def run_once(binary, skip_splash):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env["CLIVORA_TEST_INSTANCE"] = f"clivora-bench-{os.getpid()}"
    args = [binary] + (["--skip-splash"] if skip_splash else [])
    start = time.time_ns()
    out = subprocess.run(args, env=env, capture_output=True, text=True, timeout=60, check=True)
    marks = {}
    for line in out.stdout.splitlines():
        name, _, value = line.partition(" ")
        if value.isdigit():
            marks[name] = (int(value) - start) / 1e6
    return marks


def main():
    binary = sys.argv[1]
    run_once(binary, True)  # warm the file cache
    splash, shown = [], []
    for _ in range(RUNS):
        marks = run_once(binary, True)
        splash.append(marks["splash"])
        shown.append(marks["main"])
    main_ms = statistics.median(shown)
    print(f"process start -> splash on screen:  median {statistics.median(splash):7.1f} ms"
          f"  (min {min(splash):.1f}, max {max(splash):.1f}, {RUNS} runs)")
    print(f"process start -> main window shown: median {main_ms:7.1f} ms"
          f"  (min {min(shown):.1f}, max {max(shown):.1f}; splash closed at once)")
    print(f"target < {TARGET_MS} ms: {'met' if main_ms < TARGET_MS else 'NOT met'}")


if __name__ == "__main__":
    main()
