#!/usr/bin/env python3
"""Kills a headless race session with SIGKILL again and again and looks at what it left.

Each round starts racegame on one data folder (kept between rounds, as a player's is), playing many
races in a row with a report, and kills it with -9 after a random moment. Then:

  corrupt store  store.db was moved aside (store.db.corrupt), or SQLite's integrity check of it fails
  value lost     the saved level is behind what the last report line of the round says was saved
                 (a line is written only once its race's save is on disk, so it must never be)

The next round goes on from what the killed one left (with --fresh each round starts from an empty
folder instead, so that kills land while the store is being made: give a small --max-ms). Prints
the counts; exits 1 when either is not 0.

  bench/scripts/store_kill_drill.py build/release/app/racegame --rounds 100
  bench/scripts/store_kill_drill.py build/release/app/racegame --rounds 300 --fresh --max-ms 6
"""

import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

LEVEL_KEY = "iGamestat_[Gamestat-Std] Level_ValueCurrentPersistent"


def saved_level(store):
    """The level the next start reads (1 when the store has none), and whether the file is whole."""
    db = sqlite3.connect(store)
    try:
        whole = db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
        if db.execute("SELECT count(*) FROM sqlite_master").fetchone()[0] == 0:
            return 1, whole  # a schema never committed: the next start makes it, nothing was saved
        row = db.execute("SELECT value FROM kv WHERE key = ?", (LEVEL_KEY,)).fetchone()
    finally:
        db.close()
    return (int(row[0]) if row else 1), whole


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executable")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--max-ms", type=float, default=400.0, help="latest moment of a kill")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--fresh", action="store_true", help="every round in an empty data folder")
    args = parser.parse_args()
    rng = random.Random(args.seed)

    folder = tempfile.mkdtemp(prefix="store_kill_drill_")
    data = os.path.join(folder, "data")
    store = os.path.join(data, "store.db")
    corrupt = lost = reported = killed = 0
    try:
        for round_number in range(args.rounds):
            if args.fresh:
                shutil.rmtree(data, ignore_errors=True)
            report = os.path.join(folder, "report.jsonl")
            child = subprocess.Popen(
                [args.executable, "--headless", "--offline", "--bot", "terrain", "--races", "1000",
                 "--data-dir", data, "--report", report],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, args.max_ms) / 1000.0)
            child.send_signal(signal.SIGKILL)
            status = child.wait()
            killed += status == -signal.SIGKILL
            if os.path.exists(store + ".corrupt"):
                corrupt += 1
                os.remove(store + ".corrupt")
            if not os.path.exists(store):
                continue  # killed before the store was made
            if os.path.getsize(store) == 0:
                corrupt += 1  # what the next start would move aside as unreadable
                continue
            level, whole = saved_level(store)
            corrupt += not whole
            with open(report) as f:
                lines = [json.loads(line) for line in f if line.strip()]
            reported += len(lines)
            if lines:
                last = lines[-1]
                promised = last["level"] + (1 if last["winner"] == "player" else 0)
                if level < promised:
                    lost += 1
                    print(f"round {round_number}: saved level {level}, the report promised {promised}")
        print(f"{args.rounds} rounds, {killed} killed by -9, {reported} races reported: "
              f"{corrupt} corrupt stores, {lost} saved values lost")
    finally:
        shutil.rmtree(folder)
    return 1 if corrupt or lost else 0


if __name__ == "__main__":
    sys.exit(main())
