#!/usr/bin/env python3
"""Referee for full games of mivo against another UCI engine, with real clocks.

Every move of both players is checked against the legal moves of the position, taken from a separate
reference engine process ("position ... moves ..." then "go perft 1"); that process also gives the FEN (command
"d") from which checkmate, stalemate, the fifty-move rule, threefold repetition and bare material are judged.
Mivo fails the run when it makes an illegal move, oversteps its clock, prints anything but "info" and
"bestmove" lines during a search, does not answer in time (a hang), or does not end cleanly on "quit".

Exit status 0 when mivo committed no fault in any game, 1 otherwise.
"""

import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time


class Engine:
    """A UCI engine process whose output lines are collected by a reader thread."""

    def __init__(self, path, name, cwd=None):
        self.name = name
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([os.path.abspath(path) if os.sep in path else path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err,
                                     cwd=cwd, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)  # end of output

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def read_line(self, deadline):
        """The next line, or None at the end of output, or raises TimeoutError after `deadline`."""
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError
        try:
            return self.lines.get(timeout=left)
        except queue.Empty:
            raise TimeoutError from None

    def wait_for(self, prefix, seconds=30.0):
        """Lines up to and including the first one starting with `prefix`."""
        deadline = time.monotonic() + seconds
        seen = []
        while True:
            line = self.read_line(deadline)
            if line is None:
                raise EOFError(f"{self.name} ended while waiting for {prefix!r}")
            seen.append(line)
            if line.startswith(prefix):
                return seen

    def quit(self, seconds=10.0):
        """Sends "quit"; the exit status, or None when the process did not end in time."""
        try:
            self.send("quit")
        except (BrokenPipeError, OSError):
            pass
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None

    def stderr_text(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")


class Oracle:
    """Legal moves and FEN of a position, from a reference engine."""

    def __init__(self, path):
        self.engine = Engine(path, "oracle")
        self.engine.send("uci")
        self.engine.wait_for("uciok")

    def query(self, moves, start_fen=None):
        """Legal moves, FEN and check of the position after `moves` from the start position (or `start_fen`)."""
        start = f"position fen {start_fen}" if start_fen else "position startpos"
        self.engine.send(start + (" moves " + " ".join(moves) if moves else ""))
        self.engine.send("go perft 1")
        legal = []
        for line in self.engine.wait_for("Nodes searched"):
            if ": " in line and not line.startswith(("info", "Nodes")):
                move, count = line.split(": ", 1)
                if count.strip().isdigit():
                    legal.append(move.strip())
        self.engine.send("d")
        fen, checkers = None, ""
        for line in self.engine.wait_for("Checkers"):
            if line.startswith("Fen: "):
                fen = line[5:].strip()
            if line.startswith("Checkers:"):
                checkers = line[len("Checkers:"):].strip()
        return set(legal), fen, bool(checkers)


def bare_material(fen):
    """True when neither side can mate: kings alone, or one knight or bishop besides them."""
    others = [c for c in fen.split()[0] if c.isalpha() and c not in "kK"]
    return not others or (len(others) == 1 and others[0] in "nNbB")


def game_end(fen, legal, in_check, seen, plies, max_plies):
    """The result and reason when the game ends in `fen` (which is counted into `seen` for repetitions), else
    None: mate, stalemate, threefold repetition, the fifty-move rule, bare material, or the ply limit."""
    side = fen.split()[1]
    if not legal:
        if in_check:
            return ("0-1" if side == "w" else "1-0"), "checkmate"
        return "1/2-1/2", "stalemate"
    key = " ".join(fen.split()[:4])
    seen[key] = seen.get(key, 0) + 1
    if seen[key] >= 3:
        return "1/2-1/2", "threefold repetition"
    if int(fen.split()[4]) >= 100:
        return "1/2-1/2", "fifty-move rule"
    if bare_material(fen):
        return "1/2-1/2", "insufficient material"
    if plies >= max_plies:
        return "1/2-1/2", f"adjudicated after {max_plies} plies"
    return None


def play_game(mivo_path, opponent_path, oracle, mivo_white, base_ms, inc_ms, skill, max_plies, log):
    """Plays one game; returns a dict with the result and mivo's faults."""
    workdir = tempfile.mkdtemp(prefix="mivo-referee-")
    mivo = Engine(mivo_path, "mivo", cwd=workdir)
    opponent = Engine(opponent_path, "opponent")
    faults = []
    result, reason = "*", ""
    moves, seen = [], {}
    clocks = {"w": float(base_ms), "b": float(base_ms)}
    mivo_side = "w" if mivo_white else "b"
    think = []  # mivo's thinking times (ms)
    least_left = float(base_ms)

    try:
        mivo.send("uci")
        mivo.wait_for("uciok")
        mivo.send("isready")
        mivo.wait_for("readyok")
        opponent.send("uci")
        opponent.wait_for("uciok")
        opponent.send(f"setoption name Skill Level value {skill}")
        opponent.send("isready")
        opponent.wait_for("readyok")
        for e in (mivo, opponent):
            e.send("ucinewgame")
            e.send("isready")
            e.wait_for("readyok")

        while True:
            legal, fen, in_check = oracle.query(moves)
            side = fen.split()[1]
            ended = game_end(fen, legal, in_check, seen, len(moves), max_plies)
            if ended is not None:
                result, reason = ended
                break

            player = mivo if side == mivo_side else opponent
            player.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
            player.send(f"go wtime {max(1, int(clocks['w']))} btime {max(1, int(clocks['b']))} "
                        f"winc {inc_ms} binc {inc_ms}")
            start = time.monotonic()
            # A player that has not answered 5 s after its clock ran out is hung.
            deadline = start + clocks[side] / 1000.0 + 5.0
            best = None
            try:
                while best is None:
                    line = player.read_line(deadline)
                    if line is None:
                        raise EOFError(f"{player.name} ended during a search")
                    if line.startswith("bestmove "):
                        best = line.split()[1]
                    elif player is mivo and not line.startswith("info "):
                        faults.append(f"ply {len(moves) + 1}: unexpected line {line!r}")
            except TimeoutError:
                if player is mivo:
                    faults.append(f"ply {len(moves) + 1}: no answer (hang)")
                result = "0-1" if side == "w" else "1-0"
                reason = f"{player.name} hung"
                break
            used = (time.monotonic() - start) * 1000.0
            clocks[side] -= used
            if player is mivo:
                think.append(used)
                least_left = min(least_left, clocks[side])
            if clocks[side] < 0:
                if player is mivo:
                    faults.append(f"ply {len(moves) + 1}: lost on time ({clocks[side]:.0f} ms)")
                result = "0-1" if side == "w" else "1-0"
                reason = f"{player.name} lost on time"
                break
            clocks[side] += inc_ms
            if best not in legal:
                if player is mivo:
                    faults.append(f"ply {len(moves) + 1}: illegal move {best} after {' '.join(moves)}")
                result = "0-1" if side == "w" else "1-0"
                reason = f"{player.name} played the illegal move {best}"
                break
            moves.append(best)
    except (EOFError, BrokenPipeError, OSError) as error:
        faults.append(f"crash: {error}")
        reason = "crash"

    status = mivo.quit()
    opponent.quit()
    shutil.rmtree(workdir, ignore_errors=True)
    if status != 0:
        faults.append(f"mivo ended with status {status} after quit")
    errors = mivo.stderr_text().strip()
    if errors:
        faults.append("mivo wrote to standard error: " + errors[:500])

    mivo_score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(result, 0.0)
    if not mivo_white:
        mivo_score = 1.0 - mivo_score if result in ("1-0", "0-1") else mivo_score
    log(f"  {'white' if mivo_white else 'black'}: {result} ({reason}), {len(moves)} plies; mivo moves "
        f"{len(think)}, longest think {max(think, default=0):.0f} ms, average {sum(think) / max(1, len(think)):.0f} ms, "
        f"least clock left {least_left:.0f} ms")
    for fault in faults:
        log("    FAULT: " + fault)
    log("    moves: " + " ".join(moves))
    return {"result": result, "reason": reason, "score": mivo_score, "faults": faults, "plies": len(moves),
            "least_left": least_left}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mivo", required=True)
    parser.add_argument("--opponent", default="/usr/games/stockfish")
    parser.add_argument("--oracle", default="/usr/games/stockfish")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--time", type=int, default=1000, help="clock per side in ms")
    parser.add_argument("--inc", type=int, default=10, help="increment per move in ms")
    parser.add_argument("--skill", type=int, default=0)
    parser.add_argument("--max-plies", type=int, default=300)
    args = parser.parse_args()

    def log(text):
        print(text, flush=True)

    log(f"{args.games} games, {args.time} ms + {args.inc} ms, opponent {args.opponent} (Skill Level {args.skill})")
    oracle = Oracle(args.oracle)
    games = []
    for g in range(args.games):
        log(f"game {g + 1}")
        games.append(play_game(args.mivo, args.opponent, oracle, g % 2 == 0, args.time, args.inc, args.skill,
                               args.max_plies, log))
    oracle.engine.quit()

    faults = sum(len(g["faults"]) for g in games)
    score = sum(g["score"] for g in games)
    log(f"mivo scored {score}/{len(games)}; faults: {faults}; least clock left in any game: "
        f"{min(g['least_left'] for g in games):.0f} ms")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
