#!/usr/bin/env python3
"""Same tree: two builds search the same positions and must report the same node counts and moves.

A change that should not alter play (a faster search of the same tree) keeps `mivo bench` exactly, but the bench
is twelve positions with one table size. This searches every position of the perft suites (tests/data/standard.epd,
and tests/data/chess960.epd with UCI_Chess960) to a fixed depth in one UCI session per build, suite and table size
(Hash 0, which searches without a table and takes other paths, and Hash 16), so that the killers and histories
carry from search to search as in a game, and compares the last "nodes" figure and the bestmove line of each
search. Exits 1 on any difference.

    python3 scripts/same_tree.py OLD_BUILD NEW_BUILD [--depth 9]
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")


def suite_fens(name):
    with open(os.path.join(DATA, name)) as f:
        return [line.split(";")[0].strip() for line in f if ";" in line]


def search_all(engine, fens, hash_mb, chess960, depth):
    """(nodes, bestmove line) of every search, in order."""
    commands = ["uci", f"setoption name Hash value {hash_mb}",
                f"setoption name UCI_Chess960 value {'true' if chess960 else 'false'}", "isready"]
    for fen in fens:
        commands += ["ucinewgame", f"position fen {fen}", f"go depth {depth}", "isready"]
    commands.append("quit")
    run = subprocess.run([engine], input="\n".join(commands) + "\n", capture_output=True, text=True, check=True)
    results, nodes = [], None
    for line in run.stdout.splitlines():
        words = line.split()
        if words and words[0] == "info" and "nodes" in words:
            nodes = words[words.index("nodes") + 1]
        elif words and words[0] == "bestmove":
            results.append((nodes, line.strip()))
            nodes = None
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--depth", type=int, default=9)
    args = parser.parse_args()
    differences = searches = 0
    for suite, chess960 in (("standard.epd", False), ("chess960.epd", True)):
        fens = suite_fens(suite)
        if not fens:
            sys.exit(f"no positions read from {suite}")
        for hash_mb in (0, 16):
            old = search_all(args.old, fens, hash_mb, chess960, args.depth)
            new = search_all(args.new, fens, hash_mb, chess960, args.depth)
            if len(old) != len(fens) or len(new) != len(fens):
                sys.exit(f"{suite}, Hash {hash_mb}: {len(old)} and {len(new)} answers for {len(fens)} positions")
            for fen, a, b in zip(fens, old, new):
                searches += 1
                if a != b:
                    differences += 1
                    print(f"{suite}, Hash {hash_mb}: {fen}: nodes {a[0]} / {b[0]}, {a[1]} / {b[1]}")
    print(f"{searches} searches, {differences} differences")
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
