#!/usr/bin/env python3
"""Nodes and time to a fixed depth for several UCI engines on the same positions: the effective branching factor.

Each engine searches "go depth D" on each position once, in a fresh process with one thread and a 16 MB table.
The table lists the depth reached, the nodes and time of the last completed iteration, and the effective
branching factor, the mean of nodes(d) / nodes(d - 1) over the depths 8..D (as scripts/depth_table.py takes it).
Engines' node counts are their own (they count nodes differently), so compare branching factors and times.

    python3 scripts/ebf_table.py [--depth 16] [--max-seconds 300] build/mivo /usr/games/ethereal-chess \
        /usr/games/stockfish
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from depth_table import EBF_FIRST_DEPTH, branching_factor, search  # noqa: E402

POSITIONS = [
    ("start position", "startpos"),
    ("Kiwipete", "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("middlegame", "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"),
    ("queen's gambit structure", "fen r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9"),
    ("rook endgame", "fen 6k1/5pp1/4p2p/8/3r4/8/5PPP/2R3K1 w - - 0 30"),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("engines", nargs="+")
    ap.add_argument("--depth", type=int, default=16)
    ap.add_argument("--max-seconds", type=float, default=300)
    args = ap.parse_args()

    print("| position | engine | depth reached | nodes | time (ms) | EBF %d..%d |" % (EBF_FIRST_DEPTH, args.depth))
    print("|---|---|---|---|---|---|")
    totals = {e: [0, 0, []] for e in args.engines}
    for name, position in POSITIONS:
        for engine in args.engines:
            reached, _ = search(engine, position, args.depth, None, args.max_seconds)
            last = max(reached, default=0)
            nodes, ms = reached.get(last, (0, 0))
            ebf = branching_factor(reached, args.depth)
            totals[engine][0] += nodes
            totals[engine][1] += ms
            if ebf == ebf:
                totals[engine][2].append(ebf)
            print("| %s | %s | %d%s | %d | %d | %.2f |" % (name, os.path.basename(engine), last,
                                                           "" if last >= args.depth else " (stopped)", nodes, ms,
                                                           ebf))
            sys.stdout.flush()
    for engine in args.engines:
        nodes, ms, ebfs = totals[engine]
        mean = sum(ebfs) / len(ebfs) if ebfs else float("nan")
        print("| all | %s | | %d | %d | %.2f |" % (os.path.basename(engine), nodes, ms, mean))


if __name__ == "__main__":
    main()
