#!/usr/bin/env python3
"""Time and nodes to a fixed depth, the classic search against the selective one, in one run.

For each position the engine searches "go depth D" once with Classic Mode off and once with it on (a fresh
process and a fresh table each time) and the table lists, per completed depth, the cumulative nodes and the
time of the info lines. The effective branching factor of a search is the mean of nodes(d) / nodes(d - 1)
over the depths 8..D. A search that has not reached D after --max-seconds is stopped and listed as far as it
came.

    python3 scripts/depth_table.py [--engine build/mivo] [--depth 12] [--max-seconds 600]
"""

import argparse
import subprocess
import sys
import threading
import time

POSITIONS = [
    ("start position", "startpos"),
    ("open Italian", "fen r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"),
    ("middlegame", "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"),
    ("queen's gambit structure", "fen r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9"),
    ("rook endgame", "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
]
EBF_FIRST_DEPTH = 8


def search(engine, position, depth, classic, max_seconds):
    """Returns {depth: (nodes, ms)} of the completed iterations, and whether the search was cut short.

    classic None sends no Classic Mode option (for engines that have none) and sets Threads 1 instead."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    send("uci")
    send("setoption name Hash value 16")
    if classic is None:
        send("setoption name Threads value 1")
    else:
        send("setoption name Classic Mode value " + ("true" if classic else "false"))
    send("ucinewgame")
    send("position " + position)
    send("isready")
    for line in proc.stdout:
        if line.strip() == "readyok":
            break
    timer = threading.Timer(max_seconds, lambda: send("stop"))
    send("go depth %d" % depth)
    timer.start()
    reached, cut = {}, False
    for line in proc.stdout:
        words = line.split()
        if words and words[0] == "bestmove":
            break
        if len(words) > 2 and words[0] == "info" and words[1] == "depth" and "pv" in words and "nodes" in words:
            if "upperbound" in words or "lowerbound" in words or "time" not in words:
                continue
            d = int(words[2])
            reached[d] = (int(words[words.index("nodes") + 1]), int(words[words.index("time") + 1]))
    timer.cancel()
    cut = max(reached, default=0) < depth
    send("quit")
    proc.wait()
    return reached, cut


def branching_factor(reached, depth):
    ratios = [reached[d][0] / reached[d - 1][0] for d in range(EBF_FIRST_DEPTH, depth + 1)
              if d in reached and d - 1 in reached and reached[d - 1][0] > 0]
    return sum(ratios) / len(ratios) if ratios else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default="build/mivo")
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--max-seconds", type=float, default=600)
    args = ap.parse_args()

    print("| position | search | depth reached | nodes | time (ms) | EBF %d..%d |" % (EBF_FIRST_DEPTH, args.depth))
    print("|---|---|---|---|---|---|")
    totals = {False: [0, 0, []], True: [0, 0, []]}
    for name, position in POSITIONS:
        for classic in (False, True):
            reached, cut = search(args.engine, position, args.depth, classic, args.max_seconds)
            last = max(reached, default=0)
            nodes, ms = reached.get(last, (0, 0))
            ebf = branching_factor(reached, args.depth)
            totals[classic][0] += nodes
            totals[classic][1] += ms
            if ebf == ebf:
                totals[classic][2].append(ebf)
            print("| %s | %s | %d%s | %d | %d | %.2f |" % (name, "classic" if classic else "selective", last,
                                                           " (stopped)" if cut else "", nodes, ms, ebf))
            sys.stdout.flush()
    for classic in (False, True):
        nodes, ms, ebfs = totals[classic]
        mean = sum(ebfs) / len(ebfs) if ebfs else float("nan")
        print("| all | %s | | %d | %d | %.2f |" % ("classic" if classic else "selective", nodes, ms, mean))


if __name__ == "__main__":
    main()
