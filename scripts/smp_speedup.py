#!/usr/bin/env python3
"""Lazy SMP speed-up: the wall time to a fixed depth with 1 thread and with N threads, in one run.

For each position, each thread count and each repeat, a fresh engine process with a fresh table searches
"go depth D"; the time is the wall time from "go" to "bestmove". The runs alternate between the thread counts, so
that a slower stretch of the machine falls on both. The speed-up is the sum of the one-thread times divided by the
sum of the N-thread times; the nodes ratio says how much more the threads searched together.

    python3 scripts/smp_speedup.py [--engine build/mivo] [--depth 22] [--threads 2] [--repeats 2] [--hash 64]
"""

import argparse
import os
import subprocess
import sys
import time

# The positions of scripts/depth_table.py: the start position and four others of different character.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from depth_table import POSITIONS  # noqa: E402


def timed_search(engine, position, depth, options):
    """Searches "go depth D" in a fresh process with the options (name -> value) set after "uci". Returns (seconds
    from go to bestmove, nodes of the last info line, deepest depth reported)."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    send("uci")
    for name, value in options.items():
        send("setoption name %s value %s" % (name, value))
    send("ucinewgame")
    send("position " + position)
    send("isready")
    for line in proc.stdout:
        if line.strip() == "readyok":
            break
    start = time.monotonic()
    send("go depth %d" % depth)
    nodes, deepest = 0, 0
    for line in proc.stdout:
        words = line.split()
        if words and words[0] == "bestmove":
            break
        if len(words) > 2 and words[0] == "info" and words[1] == "depth":
            deepest = max(deepest, int(words[2]))
            if "nodes" in words:
                nodes = int(words[words.index("nodes") + 1])
    elapsed = time.monotonic() - start
    send("quit")
    proc.wait()
    return elapsed, nodes, deepest


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default="build/mivo")
    ap.add_argument("--depth", type=int, default=22)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--repeats", type=int, default=2)
    ap.add_argument("--hash", type=int, default=64)
    args = ap.parse_args()

    counts = [1, args.threads]
    totals = {n: [0.0, 0] for n in counts}
    print("| position | threads | run | time (s) | nodes | depth |")
    print("|---|---|---|---|---|---|")
    for name, position in POSITIONS:
        for run in range(args.repeats):
            order = counts if run % 2 == 0 else list(reversed(counts))
            for n in order:
                seconds, nodes, deepest = timed_search(args.engine, position, args.depth,
                                                       {"Hash": args.hash, "Threads": n})
                totals[n][0] += seconds
                totals[n][1] += nodes
                print("| %s | %d | %d | %.2f | %d | %d |" % (name, n, run + 1, seconds, nodes, deepest), flush=True)
    one, many = totals[1], totals[args.threads]
    print()
    print("1 thread: %.1f s, %d nodes; %d threads: %.1f s, %d nodes" % (one[0], one[1], args.threads, many[0], many[1]))
    if many[0] > 0 and one[1] > 0:
        print("speed-up %.2f x, nodes ratio %.2f" % (one[0] / many[0], many[1] / one[1]))


if __name__ == "__main__":
    main()
