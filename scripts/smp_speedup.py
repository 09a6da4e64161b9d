#!/usr/bin/env python3
"""Lazy SMP speed-up: the wall time to a fixed depth with 1 thread and with N threads, in one run.

For each position, each thread count and each repeat, a fresh engine process with a fresh table searches
"go depth D"; the time is the wall time from "go" to "bestmove". The runs take turns between the thread counts, so
that a slower stretch of the machine falls on both. The speed-up is the sum of the one-thread times divided by the
sum of the N-thread times; the nodes ratio says how much more the threads searched together.

Each --also build (repeatable) is timed with N threads in the same rounds, its searches taking their turn in the
rotation, and gets its own speed-up against the same one-thread times: variants are compared side by side in one
run, so that the machine's slower and faster stretches fall on all of them.

    python3 scripts/smp_speedup.py [--engine build/mivo] [--depth 22] [--threads 2] [--repeats 2] [--hash 64]
                                   [--also OTHER_BUILD ...]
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
    ap.add_argument("--also", action="append", default=[], metavar="OTHER_BUILD")
    args = ap.parse_args()

    # What each round searches: the engine with 1 and with N threads, then every other build with N threads.
    searches = [("1 thread", args.engine, 1), ("%d threads" % args.threads, args.engine, args.threads)]
    searches += [("%d threads, %s" % (args.threads, other), other, args.threads) for other in args.also]
    totals = [[0.0, 0] for _ in searches]
    print("| position | search | run | time (s) | nodes | depth |")
    print("|---|---|---|---|---|---|")
    for name, position in POSITIONS:
        for run in range(args.repeats):
            # Each run starts one further along the list, so that no search always runs first or last.
            shift = run % len(searches)
            for k in list(range(shift, len(searches))) + list(range(shift)):
                label, engine, threads = searches[k]
                seconds, nodes, deepest = timed_search(engine, position, args.depth,
                                                       {"Hash": args.hash, "Threads": threads})
                totals[k][0] += seconds
                totals[k][1] += nodes
                print("| %s | %s | %d | %.2f | %d | %d |" % (name, label, run + 1, seconds, nodes, deepest),
                      flush=True)
    one = totals[0]
    print()
    print("1 thread: %.1f s, %d nodes" % (one[0], one[1]))
    for (label, _, _), many in zip(searches[1:], totals[1:]):
        line = "%s: %.1f s, %d nodes" % (label, many[0], many[1])
        if many[0] > 0 and one[1] > 0:
            line += "; speed-up %.2f x, nodes ratio %.2f" % (one[0] / many[0], many[1] / one[1])
        print(line)


if __name__ == "__main__":
    main()
