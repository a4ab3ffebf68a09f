#!/usr/bin/env python3
"""Whole-process figures of the game, measured from outside, each run with a fresh data folder.

  headless  one race per level with the terrain bot: simulated time over the process's wall time
            (frames / 60 over the wall time from spawn to exit), the process's CPU time and its
            peak resident memory
  windowed  under a private Xvfb: the start screen taking clicks ("start screen interactive" in the
            --trace file, counted from main), the first frame's span and the peak resident memory

Each figure is the median of --runs runs with the quartiles beside it. Give several executables to
run them side by side: the runs alternate between them, so a machine whose load drifts weighs on
each alike. Pin with --cpu (taskset) on a shared machine and say its load average with the figures.

  bench/scripts/whole_process.py headless build/release/app/racegame [other/racegame ...]
  bench/scripts/whole_process.py windowed build/release/app/racegame [--floor build/bench/bench/bench_gl_floor]

--race N plays level N with the terrain bot in the window instead of staying on the start screen
(its peak is the race's). --floor runs bench/floor/GlFloor.cpp in the same Xvfb: a bare SDL window with a GL 3.3 core context
that draws one triangle with one shader pair (and one that only clears), the memory floor under the
windowed figure.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def spread(values):
    values = sorted(values)
    n = len(values)
    return statistics.median(values), values[n // 4], values[(3 * n) // 4]


def show(name, values, unit, digits=1):
    median, low, high = spread(values)
    return f"{name} {median:.{digits}f}{unit} [{low:.{digits}f}-{high:.{digits}f}]"


def run_once(command, env=None):
    """Runs `command`; returns (wall seconds, CPU seconds, peak RSS in MiB, exit status)."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status)


def pinned(args, command):
    return (["taskset", "-c", args.cpu] if args.cpu else []) + command


def headless(args):
    for level in args.levels:
        figures = {exe: {"ratio": [], "wall": [], "cpu": [], "rss": []} for exe in args.executables}
        for _ in range(args.runs):
            for exe in args.executables:
                folder = tempfile.mkdtemp(prefix="whole_process_")
                report = os.path.join(folder, "report.jsonl")
                command = [exe, "--headless", "--offline", "--bot", "terrain", "--level", str(level),
                           "--data-dir", folder, "--report", report]
                wall, cpu, rss, status = run_once(pinned(args, command))
                if status != 0:
                    sys.exit(f"{exe} level {level} failed with {status}")
                with open(report) as f:
                    frames = json.loads(f.readline())["frames"]
                shutil.rmtree(folder)
                f = figures[exe]
                f["ratio"].append(frames / 60.0 / wall)
                f["wall"].append(wall * 1000)
                f["cpu"].append(cpu * 1000)
                f["rss"].append(rss)
        for exe in args.executables:
            f = figures[exe]
            print(f"L{level} {exe}: " + ", ".join([show("ratio", f["ratio"], "x", 0),
                                                    show("wall", f["wall"], " ms"),
                                                    show("cpu", f["cpu"], " ms"),
                                                    show("peak rss", f["rss"], " MiB")]), flush=True)


def windowed(args):
    display = f":{args.display}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display)
        for exe in args.executables:
            interactive, first_frame, rss = [], [], []
            for _ in range(args.runs):
                folder = tempfile.mkdtemp(prefix="whole_process_")
                trace = os.path.join(folder, "trace.json")
                command = [exe, "--frames", str(args.frames), "--data-dir", folder, "--trace", trace]
                if args.race:
                    command += ["--bot", "terrain", "--level", str(args.race), "--offline"]
                _, _, peak, status = run_once(pinned(args, command), env)
                if status != 0:
                    sys.exit(f"{exe} failed with {status}")
                with open(trace) as f:
                    events = json.load(f)
                events = events["traceEvents"] if isinstance(events, dict) else events
                shown = [e["ts"] for e in events if e.get("name") == "start screen interactive"]
                frames = [e for e in events if e.get("name") == "frame" and e.get("ph") == "X"]
                shutil.rmtree(folder)
                if shown:
                    interactive.append(shown[0] / 1000.0)
                if frames:
                    first_frame.append(min(frames, key=lambda e: e["ts"])["dur"] / 1000.0)
                rss.append(peak)
            parts = [show("peak rss", rss, " MiB")]
            if interactive:
                parts.insert(0, show("start screen interactive", interactive, " ms"))
            if first_frame:
                parts.insert(1, show("frame 0", first_frame, " ms"))
            print(f"{exe}: " + ", ".join(parts), flush=True)
        if args.floor:
            floor(args, env)
    finally:
        xvfb.terminate()
        xvfb.wait()


def floor(args, env):
    """The platform's share: bench_gl_floor drawing a triangle with one shader pair, and clearing only."""
    for name, extra in (("one shader pair and a triangle", []), ("clear only", ["--clear-only"])):
        rss = []
        for _ in range(args.runs):
            _, _, peak, status = run_once(pinned(args, [args.floor, "--frames", str(args.frames)] + extra), env)
            if status != 0:
                sys.exit(f"{args.floor} failed with {status}")
            rss.append(peak)
        print(f"{args.floor} ({name}): " + show("peak rss", rss, " MiB"), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["headless", "windowed"])
    parser.add_argument("executables", nargs="+")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--levels", type=lambda s: [int(x) for x in s.split(",")], default=list(range(1, 11)))
    parser.add_argument("--cpu", default="", help="a CPU list for taskset, e.g. 7")
    parser.add_argument("--frames", type=int, default=120, help="windowed: frames before the run ends")
    parser.add_argument("--race", type=int, help="windowed: race this level with the terrain bot (with --frames 900)")
    parser.add_argument("--floor", help="windowed: also run this bench_gl_floor (the platform's floor)")
    parser.add_argument("--display", type=int, default=97, help="windowed: the Xvfb display number")
    args = parser.parse_args()
    print(f"load average {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f}", flush=True)
    headless(args) if args.mode == "headless" else windowed(args)
    print(f"load average {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f}", flush=True)


if __name__ == "__main__":
    main()
