#!/usr/bin/env python3
"""Helpers of scripts/soak.sh (long match runs of Mivo under fastchess, and fault checks).

  launch RECORD -- CMD...   Runs CMD (the engine) with the caller's standard input and output, then appends
                            one line "pid=<id> exit=<code> signal=<number> maxrss_kb=<peak RSS>" to RECORD
                            and ends as CMD did.
  report --pgn PGN --log LOG --engine NAME [--exits FILE] [--sanitizer-dir DIR]
                            Counts the games and NAME's faults in a fastchess run; exits 1 when any fault count
                            is not 0.
  ponder --mivo PATH --opponent PATH --openings EPD [--games N] [--tc 1+0.01] [--elo N]
                            Games with pondering on both sides, refereed here (fastchess does not ponder);
                            exits 1 when Mivo commits any fault.
  vanish --engine PATH      The interface vanishing mid-search; exits 1 when the engine outlives it by more
                            than a second, leaves a process behind or does not end with exit status 0 (a
                            death by SIGPIPE is what a match runner reports as a crash).
  rss-compare EARLY LATE    Compares the peak RSS of two launch records; exits 1 when the later run is notably
                            larger.
  faulty --fault KIND --after N -- CMD...
                            The engine with one deliberate fault at its N-th "go" (illegal move, time loss,
                            stall, disconnect, crash, a second bestmove: extra), or from it on every "go ponder"
                            turned into "go movetime 30" (early: answers while pondering), for the self-test of
                            the fault counts.
"""

import argparse
import os
import queue
import re
import resource
import select
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from referee import Engine, Oracle, game_end  # noqa: E402  (the referee's UCI process class and end-of-game rules)

# Signals fastchess sends on its own to end an engine that does not stop (after a stall, or at shut-down when
# "quit" is not obeyed); an engine ended by one of them did not crash by itself.
KILLED_BY_INTERFACE = {signal.SIGKILL, signal.SIGTERM}


# ---------------------------------------------------------------------------------------------------------------
# launch


def cmd_launch(args):
    child = subprocess.Popen(args.cmd)
    # Passed on, so that the engine ends with its launcher.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda s, _f: child.send_signal(s))
    code = child.wait()
    maxrss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # KiB on Linux
    exit_code, sig = (code, 0) if code >= 0 else (0, -code)
    with open(args.record, "a") as f:
        f.write(f"pid={child.pid} exit={exit_code} signal={sig} maxrss_kb={maxrss}\n")
    if sig:
        signal.signal(sig, signal.SIG_DFL)
        os.kill(os.getpid(), sig)
    return exit_code


def read_launch_records(path):
    records = []
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                fields = dict(part.split("=", 1) for part in line.split() if "=" in part)
                if fields:
                    records.append({k: int(v) for k, v in fields.items()})
    return records


# ---------------------------------------------------------------------------------------------------------------
# report

HEADER = re.compile(r'^\[(\w+)\s+"(.*)"\]\s*$')
# fastchess's time-left annotation in a move comment ("tl=0.876s"), and the %clk form other tools write.
TIMELEFT = re.compile(r"\btl=(-?\d+(?:\.\d+)?)s")
CLK = re.compile(r"\[%clk\s+(\d+):(\d+):(\d+(?:\.\d+)?)\]")
# Movetext tokens: comments, move numbers ("12." before white's move, "12..." before black's), moves, result.
TOKEN = re.compile(r"\{[^}]*\}|\d+\.(?:\.\.)?|[^\s{}]+")
MOVE_NUMBER = re.compile(r"\d+\.(?:\.\.)?")
RESULT_TOKEN = re.compile(r"1-0|0-1|1/2-1/2|\*")
# The side a fastchess result comment blames ("White loses on time (5ms overrun)", "Black makes an illegal
# move: a1a8", "White's connection stalls", "Black disconnects").
BLAMED = re.compile(r"\b(White|Black)(?:'s connection stalls| loses on time| makes an illegal move| disconnects)")


def parse_pgn(path):
    """The games of a PGN file: (headers, movetext) pairs."""
    games = []
    headers, moves = {}, []
    in_moves = False
    with open(path, errors="replace") as f:
        for line in f:
            m = HEADER.match(line)
            if m:
                if in_moves:
                    games.append((headers, " ".join(moves)))
                    headers, moves, in_moves = {}, [], False
                headers[m.group(1)] = m.group(2)
            elif line.strip():
                in_moves = True
                moves.append(line.strip())
    if headers:
        games.append((headers, " ".join(moves)))
    return games


def move_comments(movetext):
    """The comments of the movetext in order, each with the colour of the move it follows ("white", "black",
    or None before the first move)."""
    out = []
    side, next_side = None, "white"
    for m in TOKEN.finditer(movetext):
        t = m.group(0)
        if t.startswith("{"):
            out.append((side, t[1:-1]))
        elif MOVE_NUMBER.fullmatch(t):
            next_side = "black" if t.endswith("...") else "white"
        elif not RESULT_TOKEN.fullmatch(t):
            side = next_side
            next_side = "black" if side == "white" else "white"
    return out


def seconds_left(comment):
    m = TIMELEFT.search(comment)
    if m:
        return float(m.group(1))
    m = CLK.search(comment)
    if m:
        return int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    return None


def classify(text):
    """The fault a termination text or result comment names, or None."""
    t = text.lower()
    if "time" in t and ("forfeit" in t or "loses on time" in t or "on time" in t):
        return "time"
    if "illegal" in t:
        return "illegal"
    if "stall" in t:
        return "stall"
    if "disconnect" in t or "abandon" in t:
        return "disconnect"
    if "crash" in t:
        return "crash"
    return None


def cmd_report(args):
    engine = args.engine
    faults = {"time": 0, "illegal": 0, "stall": 0, "disconnect": 0, "crash": 0}
    games = parse_pgn(args.pgn) if os.path.exists(args.pgn) else []
    results = {"win": 0, "draw": 0, "loss": 0, "unfinished": 0}
    lowest = None
    fault_games = []
    terminations = {}
    for headers, movetext in games:
        colour = "white" if headers.get("White") == engine else "black" if headers.get("Black") == engine else None
        if colour is None:
            continue
        result = headers.get("Result", "*")
        if result == "1/2-1/2":
            results["draw"] += 1
        elif result in ("1-0", "0-1"):
            won = (result == "1-0") == (colour == "white")
            results["win" if won else "loss"] += 1
        else:
            results["unfinished"] += 1
        comments = move_comments(movetext)
        for side, text in comments:
            if side == colour:
                left = seconds_left(text)
                if left is not None and (lowest is None or left < lowest):
                    lowest = left
        termination = headers.get("Termination", "")
        terminations[termination or "(none)"] = terminations.get(termination or "(none)", 0) + 1
        # The last comment (after the result-giving move) carries the reason in words, e.g. "White loses on
        # time"; the Termination header names the kind.
        reason = comments[-1][1] if comments else ""
        # The words first: fastchess files a stalled connection under "abandoned" as well.
        kind = classify(reason) or classify(termination)
        if kind is None:
            continue
        # Only faults of the engine under test: the side the comment blames, else the loser.
        blamed = BLAMED.search(reason)
        if blamed:
            at_fault = blamed.group(1).lower()
        else:
            at_fault = {"1-0": "black", "0-1": "white"}.get(result)
        if at_fault == colour:
            faults[kind] += 1
            fault_games.append(f"{headers.get('Round', '?')}: {headers.get('White')} - {headers.get('Black')} "
                               f"{result} [{termination}] {reason.strip()}")

    # The fastchess log: warnings about the engine that the PGN may not show (a crash between games, a failed
    # start), counted once per line.
    log_notes = []
    # fastchess's own tally per player ("Player: NAME", "  Timeouts: N", "  Crashed: N"), printed at the end.
    tally = {}
    player = None
    if args.log and os.path.exists(args.log):
        with open(args.log, errors="replace") as f:
            for line in f:
                m = re.match(r"^Player:\s*(.*?)\s*$", line)
                if m:
                    player = m.group(1)
                    continue
                m = re.match(r"^\s+(Timeouts|Crashed):\s*(\d+)", line)
                if m and player == engine:
                    tally[m.group(1)] = int(m.group(2))
                    continue
                plain = re.sub(r"\x1b\[[0-9;]*m", "", line).strip()
                low = plain.lower()
                if plain.startswith(("Finished game", "Started game")):
                    continue  # the games themselves are counted from the PGN
                if engine.lower() in low and ("crash" in low or "fail" in low or "disconnect" in low
                                              or "not respons" in low or "stall" in low):
                    log_notes.append(plain)

    # Engine processes that ended abnormally (launch records) and sanitizer reports.
    exits = read_launch_records(args.exits)
    abnormal = [r for r in exits if r.get("exit", 0) != 0 or (r.get("signal", 0) and
                                                               r["signal"] not in KILLED_BY_INTERFACE)]
    faults["crash"] += len(abnormal)
    # A report file is named <prefix>.<pid>; a process that also ended abnormally is counted once.
    sanitizer_reports = []
    if args.sanitizer_dir and os.path.isdir(args.sanitizer_dir):
        sanitizer_reports = sorted(os.path.join(args.sanitizer_dir, n) for n in os.listdir(args.sanitizer_dir)
                                   if n.startswith("sanitizer"))
        counted = {str(r.get("pid")) for r in abnormal}
        faults["crash"] += sum(1 for path in sanitizer_reports if path.rsplit(".", 1)[-1] not in counted)

    n_games = sum(results.values())
    print(f"games:            {n_games} ({engine}: +{results['win']} ={results['draw']} -{results['loss']}"
          + (f", {results['unfinished']} unfinished" if results["unfinished"] else "") + ")")
    print(f"time losses:      {faults['time']}")
    print(f"illegal moves:    {faults['illegal']}")
    print(f"stalls:           {faults['stall']}")
    print(f"disconnects:      {faults['disconnect']}")
    print(f"crashes:          {faults['crash']}"
          + (f" ({len(abnormal)} abnormal exits, {len(sanitizer_reports)} sanitizer reports)"
             if abnormal or sanitizer_reports else ""))
    print("lowest clock:     " + (f"{lowest:.3f}s" if lowest is not None else "n/a (no time-left annotations)"))
    if exits:
        print(f"engine processes: {len(exits)}, peak RSS {max(r.get('maxrss_kb', 0) for r in exits)} KiB")
    print("terminations:     " + ", ".join(f"{k}: {v}" for k, v in sorted(terminations.items())))
    if tally:
        print("fastchess tally:  " + ", ".join(f"{k} {v}" for k, v in sorted(tally.items())))
    unattributed = any(tally.values()) and not any(faults.values())
    if unattributed:
        print("  fastchess counts faults of the engine that its PGN does not show")
    for g in fault_games:
        print("  fault: " + g)
    for r in abnormal:
        print(f"  abnormal exit: exit code {r.get('exit')} signal {r.get('signal')}")
    for path in sanitizer_reports:
        print("  sanitizer report: " + path)
    for note in log_notes[:20]:
        print("  fastchess: " + note)

    if n_games == 0:
        print("no games were played")
        return 1
    return 1 if any(faults.values()) or unattributed else 0


# ---------------------------------------------------------------------------------------------------------------
# ponder: games refereed here, since fastchess does not ponder


class UciProcess(Engine):
    """A UCI engine process (the referee's, whose output lines a reader thread collects) that knows its options."""

    def __init__(self, path, name, cwd=None):
        super().__init__(path, name, cwd)
        self.options = []
        # The search the referee has asked for and not yet had its bestmove: None, "go" (a timed search, or a
        # ponder search after "ponderhit" or "stop") or "ponder" (a "go ponder" not yet ended by either).
        self.search = None
        # A bestmove read while the engine was still pondering: the answer of that search, already counted
        # as a fault, that the referee takes instead of waiting for another.
        self.early = None

    def lines_now(self):
        """The output lines the reader thread has collected so far, without waiting; None stands for the end of
        the output and is left in the queue for the next read."""
        out = []
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return out
            if line is None:
                self.lines.put(None)
                return out
            out.append(line)

    def start_uci(self):
        self.send("uci")
        self.options = [line for line in self.wait_for("uciok") if line.startswith("option name ")]

    def option_name(self, wanted):
        """The engine's own spelling of an option (UCI option names are matched without regard to case)."""
        for line in self.options:
            name = line[len("option name "):].split(" type ")[0]
            if name.lower() == wanted.lower():
                return name
        return None

    def quit(self, seconds=5.0):
        try:
            self.send("quit")
        except (BrokenPipeError, OSError, ValueError):
            pass
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


class LegalMoves(Oracle):
    """Legal moves, FEN and check of a position, from the opponent program run as a separate process (the
    referee's oracle, asked from a start FEN)."""

    def query(self, start_fen, moves):
        return super().query(moves, start_fen)


def position_command(start_fen, moves):
    return f"position fen {start_fen}" + (" moves " + " ".join(moves) if moves else "")


class PonderStats:
    def __init__(self):
        self.go_ponder = 0
        self.ponderhit = 0
        self.missed = 0
        self.bestmove_with_ponder = 0


def parse_bestmove(line):
    """(move, ponder move or None) of a "bestmove" line."""
    parts = line.split()
    move = parts[1] if len(parts) > 1 else ""
    ponder = parts[3] if len(parts) > 3 and parts[2] == "ponder" else None
    return move, ponder


class PonderReferee:
    """Plays Mivo against the opponent with pondering on both sides, as an interface does: after a bestmove that
    names a ponder move, the engine is sent that position with "go ponder" at once; when the opponent plays the
    expected move it gets "ponderhit" (its clock runs from then), otherwise "stop" and a new search.

    Every "go" must get exactly one bestmove, and a ponder search must hold its bestmove until "ponderhit" or
    "stop", even when it has finished early. The referee collects the lines an engine has written just before it
    sends the engine anything: a bestmove among them while the engine ponders came before "ponderhit"/"stop"
    (a premature answer, taken as that search's answer), and one while no search is open is an extra answer.
    A bestmove read only after "ponderhit"/"stop" was sent is accepted, since it may have crossed them in the
    pipe."""

    def __init__(self, args):
        self.args = args
        self.base_ms, self.inc_ms = parse_tc(args.tc)
        self.faults = {"time": 0, "illegal": 0, "stall": 0, "disconnect": 0, "crash": 0, "protocol": 0}
        # The kinds of protocol error: an illegal ponder move, a bestmove while pondering, an extra bestmove.
        self.protocol = {"ponder move": 0, "early": 0, "extra": 0}
        self.notes = []
        self.stats = {"Mivo": PonderStats(), "Opponent": PonderStats()}
        self.lowest = None
        self.results = {"win": 0, "draw": 0, "loss": 0}
        self.oracle = LegalMoves(args.opponent)
        self.mivo = None
        self.opponent = None

    def start_engines(self, number):
        if self.mivo is None or self.mivo.proc.poll() is not None:
            self.mivo = UciProcess(self.args.mivo, "Mivo", cwd=self.args.workdir)
            self.mivo.start_uci()
            name = self.mivo.option_name("Ponder")
            if name:
                self.mivo.send(f"setoption name {name} value true")
        if self.opponent is None or self.opponent.proc.poll() is not None:
            self.opponent = UciProcess(self.args.opponent, "Opponent")
            self.opponent.start_uci()
            self.opponent.send("setoption name Ponder value true")
            self.opponent.send("setoption name UCI_LimitStrength value true")
            self.opponent.send(f"setoption name UCI_Elo value {self.args.elo}")
        for e in (self.mivo, self.opponent):
            e.send("ucinewgame")
            self.sync(e, f"game {number}: at its start")

    def mivo_fault(self, kind, text):
        self.faults[kind] += 1
        self.notes.append(text)

    def protocol_fault(self, engine, kind, text):
        """A protocol error of `kind` (a key of self.protocol), counted when the engine is Mivo."""
        if engine is self.mivo:
            self.protocol[kind] += 1
            self.mivo_fault("protocol", text)

    def unasked_bestmove(self, engine, line, context):
        """A bestmove the referee was not waiting for: while pondering it is premature (and kept as the ponder
        search's answer), with no search open it is an extra one."""
        if engine.search == "ponder":
            engine.early = parse_bestmove(line)
            engine.search = None
            self.protocol_fault(engine, "early", f"{context}: '{line}' while pondering, before ponderhit or stop")
        else:
            self.protocol_fault(engine, "extra", f"{context}: extra '{line}' (no search was waiting for it)")

    def observe(self, engine, context):
        """Judges the lines the engine has written so far; called before anything is sent to it."""
        for line in engine.lines_now():
            if line.startswith("bestmove"):
                self.unasked_bestmove(engine, line, context)

    def sync(self, engine, context):
        """"isready" and the lines up to "readyok": every line the engine wrote before is judged."""
        self.observe(engine, context)
        engine.send("isready")
        deadline = time.monotonic() + 30.0
        while True:
            line = engine.read_line(deadline)
            if line is None:
                raise EOFError(f"{engine.name} ended while waiting for 'readyok'")
            if line.startswith("readyok"):
                return
            if line.startswith("bestmove"):
                self.unasked_bestmove(engine, line, context)

    def ended(self, engine):
        """A fault for an engine whose output ended: a crash when it died by a signal, else a disconnect."""
        engine.reported = True  # its end is counted here, not again at "quit"
        try:
            code = engine.proc.wait(timeout=2)
        except subprocess.TimeoutExpired:
            code = None
        return "crash" if code is not None and code < 0 else "disconnect"

    def read_bestmove(self, engine, deadline):
        """The answer of the open search: (move, ponder move or None); raises TimeoutError or EOFError."""
        while True:
            line = engine.read_line(deadline)
            if line is None:
                raise EOFError
            if line.startswith("bestmove"):
                engine.search = None
                return parse_bestmove(line)

    def end_ponder(self, engine, command, context):
        """Sends "ponderhit" or "stop" to a pondering engine, after judging what it wrote before. The ponder
        search's premature answer when it gave one, else None (its answer is then still to be read)."""
        self.observe(engine, context)
        engine.send(command)
        early, engine.early = engine.early, None
        if early is None:
            engine.search = "go"
        return early

    def play_game(self, number, start_fen, mivo_white, log):
        self.start_engines(number)
        players = {"w": self.mivo if mivo_white else self.opponent, "b": self.opponent if mivo_white else self.mivo}
        clocks = {"w": float(self.base_ms), "b": float(self.base_ms)}
        pondering = {"w": None, "b": None}  # the move a side is pondering on
        pending = {"w": None, "b": None}  # the ponder move of a side's last bestmove
        moves, seen = [], {}
        result, reason = "*", ""
        while True:
            legal, fen, in_check = self.oracle.query(start_fen, moves)
            side = fen.split()[1]
            other = "b" if side == "w" else "w"
            ended = game_end(fen, legal, in_check, seen, len(moves), self.args.max_plies)
            if ended is not None:
                result, reason = ended
                break

            # The side that just moved starts pondering on its ponder move, if that move is legal here.
            if pending[other] is not None:
                guess, pending[other] = pending[other], None
                ponderer = players[other]
                who = "Mivo" if ponderer is self.mivo else "Opponent"
                if guess in legal:
                    self.observe(ponderer, f"game {number}: after {' '.join(moves)}")
                    ponderer.send(position_command(start_fen, moves + [guess]))
                    ponderer.send(f"go ponder wtime {int(clocks['w'])} btime {int(clocks['b'])} "
                                  f"winc {self.inc_ms} binc {self.inc_ms}")
                    ponderer.search = "ponder"
                    pondering[other] = guess
                    self.stats[who].go_ponder += 1
                else:
                    self.protocol_fault(ponderer, "ponder move", f"game {number}: ponder move {guess} is not "
                                                                 f"legal after {' '.join(moves)}")

            player = players[side]
            who = "Mivo" if player is self.mivo else "Opponent"
            go = (f"go wtime {max(1, int(clocks['w']))} btime {max(1, int(clocks['b']))} "
                  f"winc {self.inc_ms} binc {self.inc_ms}")
            context = f"game {number}: after {' '.join(moves)}"
            answer = None  # the answer of a ponder search that came before "ponderhit"
            try:
                if pondering[side] is not None:
                    if moves and moves[-1] == pondering[side]:
                        answer = self.end_ponder(player, "ponderhit", context)
                        self.stats[who].ponderhit += 1
                    else:
                        self.stats[who].missed += 1
                        if self.end_ponder(player, "stop", context) is None:
                            self.read_bestmove(player, time.monotonic() + 5.0)
                    pondering[side] = None
                if answer is None and player.search is None:
                    self.observe(player, context)
                    player.send(position_command(start_fen, moves))
                    player.send(go)
                    player.search = "go"
                started = time.monotonic()
                # An engine that has not answered 5 s after its clock ran out has stalled.
                best, ponder = answer or self.read_bestmove(player, started + clocks[side] / 1000.0 + 5.0)
            except TimeoutError:
                if who == "Mivo":
                    self.mivo_fault("stall", f"game {number}: no bestmove after {' '.join(moves)}")
                result, reason = ("0-1" if side == "w" else "1-0"), f"{who} stalls"
                player.proc.kill()
                break
            except (EOFError, BrokenPipeError, OSError):
                kind = self.ended(player)
                if who == "Mivo":
                    self.mivo_fault(kind, f"game {number}: {kind} after {' '.join(moves)}")
                result, reason = ("0-1" if side == "w" else "1-0"), f"{who} {kind}"
                break
            used = (time.monotonic() - started) * 1000.0
            clocks[side] -= used
            if clocks[side] < 0:
                if who == "Mivo":
                    self.mivo_fault("time", f"game {number}: lost on time by {-clocks[side]:.0f} ms")
                result, reason = ("0-1" if side == "w" else "1-0"), f"{who} loses on time"
                break
            if who == "Mivo" and (self.lowest is None or clocks[side] < self.lowest):
                self.lowest = clocks[side]
            clocks[side] += self.inc_ms
            if best not in legal:
                if who == "Mivo":
                    self.mivo_fault("illegal", f"game {number}: illegal move {best} after {' '.join(moves)}")
                result, reason = ("0-1" if side == "w" else "1-0"), f"{who} makes an illegal move ({best})"
                break
            moves.append(best)
            if ponder is not None:
                self.stats[who].bestmove_with_ponder += 1
                pending[side] = ponder

        # A side still pondering is stopped; its bestmove must come.
        for s in ("w", "b"):
            if pondering[s] is not None and players[s].proc.poll() is None:
                who = "Mivo" if players[s] is self.mivo else "Opponent"
                try:
                    if self.end_ponder(players[s], "stop", f"game {number}: at the game's end") is None:
                        self.read_bestmove(players[s], time.monotonic() + 5.0)
                except TimeoutError:
                    if who == "Mivo":
                        self.mivo_fault("stall", f"game {number}: no bestmove after stop at the game's end")
                    players[s].proc.kill()
                except (EOFError, BrokenPipeError, OSError):
                    if who == "Mivo":
                        kind = self.ended(players[s])
                        self.mivo_fault(kind, f"game {number}: {kind} at the game's end")
        mivo_side = "w" if mivo_white else "b"
        if result == "1/2-1/2" or result == "*":
            self.results["draw"] += 1
        elif (result == "1-0") == (mivo_side == "w"):
            self.results["win"] += 1
        else:
            self.results["loss"] += 1
        log(f"game {number} ({'Mivo' if mivo_white else 'Opponent'} - {'Opponent' if mivo_white else 'Mivo'}): "
            f"{result} {{{reason}}} {len(moves)} plies | {start_fen} | {' '.join(moves)}")

    def run(self):
        import random
        with open(self.args.openings) as f:
            openings = [" ".join(line.split(";")[0].split()[:4]) + " 0 1" for line in f if "/" in line]
        rng = random.Random(self.args.seed)
        games_log = open(os.path.join(self.args.workdir, "games.txt"), "w")

        def log(text):
            games_log.write(text + "\n")
            games_log.flush()
            print("   " + text.split(" | ")[0], flush=True)

        for g in range(self.args.games):
            if g % 2 == 0:
                fen = rng.choice(openings)
            self.play_game(g + 1, fen, g % 2 == 0, log)
        for e in (self.mivo, self.opponent):
            if e is None or getattr(e, "reported", False):
                continue
            # Bestmoves written after the last game's answers are extra ones.
            try:
                self.sync(e, "after the last game")
            except (TimeoutError, EOFError, BrokenPipeError, OSError):
                pass  # judged by "quit" below
            code = e.quit()
            if e is self.mivo and code is not None and code != 0:
                self.mivo_fault("crash", f"Mivo ended with status {code} after quit")
            if e is self.mivo and code is None:
                self.mivo_fault("stall", "Mivo did not end on quit")
        self.oracle.engine.quit()
        games_log.close()

        r, f = self.results, self.faults
        print(f"games:            {sum(r.values())} (Mivo: +{r['win']} ={r['draw']} -{r['loss']})")
        print(f"time losses:      {f['time']}")
        print(f"illegal moves:    {f['illegal']}")
        print(f"stalls:           {f['stall']}")
        print(f"disconnects:      {f['disconnect']}")
        print(f"crashes:          {f['crash']}")
        p = self.protocol
        print(f"protocol errors:  {f['protocol']} (illegal ponder moves {p['ponder move']}, "
              f"bestmoves while pondering {p['early']}, extra bestmoves {p['extra']})")
        print("lowest clock:     " + (f"{self.lowest / 1000.0:.3f}s" if self.lowest is not None else "n/a"))
        for who, st in self.stats.items():
            print(f"ponder ({who}): bestmoves with a ponder move {st.bestmove_with_ponder}, go ponder {st.go_ponder}, "
                  f"ponderhit {st.ponderhit}, missed (stop) {st.missed}")
        if self.stats["Mivo"].bestmove_with_ponder == 0:
            print("note: Mivo named no ponder move, so it never pondered")
        for n in self.notes:
            print("  fault: " + n)
        return 1 if any(f.values()) else 0


def parse_tc(tc):
    """"1+0.01" (seconds + increment) in milliseconds."""
    base, _, inc = tc.partition("+")
    return int(float(base) * 1000), int(float(inc or 0) * 1000)


def cmd_ponder(args):
    os.makedirs(args.workdir, exist_ok=True)
    # Mivo runs in the work directory: a relative path is taken from here.
    if os.sep in args.mivo:
        args.mivo = os.path.abspath(args.mivo)
    return PonderReferee(args).run()


# ---------------------------------------------------------------------------------------------------------------
# vanish


def processes_in_group(pgid):
    """Process ids of the living members of a process group (zombies not counted)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        state, group = fields[0], int(fields[2])
        if group == pgid and state != "Z":
            found.append(int(name))
    return found


def vanish_case(engine, title, commands, close_stdout, workdir):
    """Starts the engine in a process group of its own, sends `commands`, lets it search for half a second,
    closes its input (and its output, when `close_stdout`) and measures how long it lives on."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            cwd=workdir, start_new_session=True)
    # The output is read here, without a reader thread: a thread blocked in read() would keep the pipe's read end
    # open after it is "closed" below, and the engine would never see its output vanish.
    out_fd = proc.stdout.fileno()
    os.set_blocking(out_fd, False)
    received = bytearray()

    def read_for(seconds, until=None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and (until is None or until not in received):
            ready, _, _ = select.select([out_fd], [], [], max(0.0, deadline - time.monotonic()))
            if ready:
                try:
                    chunk = os.read(out_fd, 65536)
                except BlockingIOError:
                    continue
                if not chunk:
                    return
                received.extend(chunk)

    for c in commands:
        proc.stdin.write((c + "\n").encode())
        proc.stdin.flush()
        if c == "uci":
            read_for(5, b"uciok")
        elif c == "isready":
            read_for(5, b"readyok")
    go_at = len(received)
    read_for(0.5)
    # Searching: alive, and "info" lines after the "go".
    searching = proc.poll() is None and b"\ninfo" in bytes(received[max(0, go_at - 1):])
    closed_at = time.monotonic()
    proc.stdin.close()
    if close_stdout:
        proc.stdout.close()
    code = None
    while time.monotonic() - closed_at < 5:
        code = proc.poll()
        if code is not None:
            break
        if close_stdout:
            time.sleep(0.002)
        else:
            read_for(0.002)
    lived = time.monotonic() - closed_at
    left = processes_in_group(proc.pid)
    ok = searching and code == 0 and lived <= 1.0 and not left
    how = ("still running after 5 s" if code is None else
           f"exit code {code}" if code >= 0 else f"ended by signal {-code} ({signal.Signals(-code).name})")
    print(f"{'ok  ' if ok else 'FAIL'} {title}: {'searching' if searching else 'NOT searching'} when the pipes "
          f"closed; gone after {lived:.3f}s, {how}; processes left: {len(left)}")
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    if code is None:
        proc.kill()
        proc.wait()
    if not close_stdout:
        proc.stdout.close()
    return ok


def cmd_vanish(args):
    engine = os.path.abspath(args.engine)
    cases = [
        ("go infinite, both pipes closed", ["uci", "isready", "position startpos", "go infinite"], True),
        ("go ponder, both pipes closed",
         ["uci", "isready", "position startpos moves e2e4 e7e5", "go ponder wtime 60000 btime 60000"], True),
        ("go infinite, input closed only", ["uci", "isready", "position startpos", "go infinite"], False),
        ("go ponder, input closed only",
         ["uci", "isready", "position startpos moves e2e4 e7e5", "go ponder wtime 60000 btime 60000"], False),
    ]
    failures = 0
    for title, commands, close_stdout in cases:
        if not vanish_case(engine, title, commands, close_stdout, args.workdir):
            failures += 1
    print(f"vanish: {len(cases) - failures} of {len(cases)} cases passed")
    return 1 if failures else 0


# ---------------------------------------------------------------------------------------------------------------
# rss-compare

# The later run may touch a little more of the engine's static tables (a longer game uses more of the move
# history), so only growth beyond both limits counts as notable.
RSS_SLACK_KB = 2048
RSS_SLACK_FRACTION = 0.10


def cmd_rss_compare(args):
    early = read_launch_records(args.early)
    late = read_launch_records(args.late)
    if not early or not late:
        print("rss: missing launch records")
        return 1
    a = max(r.get("maxrss_kb", 0) for r in early)
    b = max(r.get("maxrss_kb", 0) for r in late)
    limit = a + max(RSS_SLACK_KB, int(a * RSS_SLACK_FRACTION))
    print(f"peak RSS after {args.early_games} games: {a} KiB")
    print(f"peak RSS after {args.late_games} games: {b} KiB (limit {limit} KiB)")
    if b > limit:
        print("rss: the long run's peak is notably larger")
        return 1
    return 0


# ---------------------------------------------------------------------------------------------------------------
# faulty


def cmd_faulty(args):
    """Relays between the interface and the engine, and commits one fault at the N-th "go" (the "early" fault:
    at every "go ponder" from the N-th "go" on, so that the engine answers without waiting for "ponderhit" or
    "stop")."""
    child = subprocess.Popen(args.cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    gos = 0
    state = {"armed": False, "swallow": False}
    out_lock = threading.Lock()

    def write_out(line):
        with out_lock:
            sys.stdout.buffer.write(line)
            sys.stdout.buffer.flush()

    def engine_to_interface():
        for line in child.stdout:
            if line.startswith(b"bestmove") and state["armed"]:
                state["armed"] = False
                if args.fault == "illegal":
                    line = b"bestmove a1a8\n" if b"a1a8" not in line else b"bestmove h8h1\n"
                elif args.fault == "time":
                    time.sleep(args.delay)
                elif args.fault == "extra":
                    write_out(line)  # and once more below
                elif args.fault in ("stall", "disconnect", "crash"):
                    if args.fault == "stall":
                        state["swallow"] = True
                        continue
                    if args.fault == "disconnect":
                        child.kill()
                        os._exit(0)
                    child.kill()
                    os.kill(os.getpid(), signal.SIGSEGV)
            if state["swallow"]:
                continue
            write_out(line)
        os._exit(0)

    threading.Thread(target=engine_to_interface, daemon=True).start()
    for line in sys.stdin.buffer:
        if state["swallow"]:
            continue  # a stalled engine answers nothing, "isready" included
        if line.startswith(b"go"):
            gos += 1
            if gos == args.after and args.fault != "early":
                state["armed"] = True
            if args.fault == "early" and gos >= args.after and line.split()[1:2] == [b"ponder"]:
                line = b"go movetime 30\n"
        child.stdin.write(line)
    child.stdin.close()
    child.wait()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("launch")
    p.add_argument("record")
    p.add_argument("cmd", nargs="+")
    p = sub.add_parser("report")
    p.add_argument("--pgn", required=True)
    p.add_argument("--log")
    p.add_argument("--engine", default="Mivo")
    p.add_argument("--exits")
    p.add_argument("--sanitizer-dir")
    p = sub.add_parser("ponder")
    p.add_argument("--mivo", required=True)
    p.add_argument("--opponent", required=True)
    p.add_argument("--elo", type=int, default=1350)
    p.add_argument("--games", type=int, default=100)
    p.add_argument("--tc", default="1+0.01")
    p.add_argument("--openings", required=True)
    p.add_argument("--workdir", default=".")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--max-plies", type=int, default=400)
    p = sub.add_parser("vanish")
    p.add_argument("--engine", required=True)
    p.add_argument("--workdir", default=".")
    p = sub.add_parser("rss-compare")
    p.add_argument("early")
    p.add_argument("late")
    p.add_argument("--early-games", default="5")
    p.add_argument("--late-games", default="500")
    p = sub.add_parser("faulty")
    p.add_argument("--fault", choices=["illegal", "time", "stall", "disconnect", "crash", "extra", "early"],
                   required=True)
    p.add_argument("--after", type=int, default=3)
    p.add_argument("--delay", type=float, default=3.0)
    p.add_argument("cmd", nargs="+")
    args = parser.parse_args()
    handler = {"launch": cmd_launch, "report": cmd_report, "ponder": cmd_ponder, "vanish": cmd_vanish,
               "rss-compare": cmd_rss_compare, "faulty": cmd_faulty}[args.command]
    sys.exit(handler(args))


if __name__ == "__main__":
    main()
