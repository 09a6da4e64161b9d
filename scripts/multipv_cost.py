#!/usr/bin/env python3
"""The cost of MultiPV: the wall time to a fixed depth with MultiPV 1 and with MultiPV K, in one run.

The same positions and the same timing as scripts/smp_speedup.py (a fresh process and table per search, the two
settings alternating), one thread. The cost is the sum of the MultiPV K times divided by the sum of the MultiPV 1
times.

    python3 scripts/multipv_cost.py [--engine build/mivo] [--depth 16] [--lines 4] [--repeats 2] [--hash 64]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smp_speedup import POSITIONS, timed_search  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default="build/mivo")
    ap.add_argument("--depth", type=int, default=16)
    ap.add_argument("--lines", type=int, default=4)
    ap.add_argument("--repeats", type=int, default=2)
    ap.add_argument("--hash", type=int, default=64)
    args = ap.parse_args()

    settings = [1, args.lines]
    totals = {k: [0.0, 0] for k in settings}
    print("| position | MultiPV | run | time (s) | nodes |")
    print("|---|---|---|---|---|")
    for name, position in POSITIONS:
        for run in range(args.repeats):
            for k in settings if run % 2 == 0 else list(reversed(settings)):
                seconds, nodes, _ = timed_search(args.engine, position, args.depth,
                                                 {"Hash": args.hash, "Threads": 1, "MultiPV": k})
                totals[k][0] += seconds
                totals[k][1] += nodes
                print("| %s | %d | %d | %.2f | %d |" % (name, k, run + 1, seconds, nodes), flush=True)
    one, many = totals[1], totals[args.lines]
    print()
    print("MultiPV 1: %.1f s, %d nodes; MultiPV %d: %.1f s, %d nodes" % (one[0], one[1], args.lines, many[0], many[1]))
    if one[0] > 0 and one[1] > 0:
        print("time ratio %.2f, nodes ratio %.2f" % (many[0] / one[0], many[1] / one[1]))


if __name__ == "__main__":
    main()
