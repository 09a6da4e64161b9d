#!/usr/bin/python3
"""Drives Mivo through PyChess's own engine classes, as its game window does (part of scripts/gui_check.sh):

    /usr/bin/python3 scripts/gui_pychess.py game WHITE_CMD BLACK_CMD SECONDS INCREMENT
    /usr/bin/python3 scripts/gui_pychess.py analysis CMD FEN SECONDS

Each CMD is a program and its arguments in one word list separated by blanks (the tap of scripts/gui_tap.py
before Mivo). "game" plays one game between the two with PyChess's game model and clock and prints its result and
moves; "analysis" lets PyChess's analyser run on FEN for SECONDS and then ends it as the window does on closing.
Needs Debian's pychess (its Python modules); no window is opened.
"""

import asyncio
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

from pychess.Players.engineNest import discoverer  # noqa: E402
from pychess.Utils.GameModel import GameModel  # noqa: E402
from pychess.Utils.TimeModel import TimeModel  # noqa: E402
from pychess.Utils.const import WHITE, BLACK, ANALYZING, LOCAL  # noqa: E402
from pychess.Variants.normal import NormalBoard  # noqa: E402


def engine_entry(command):
    words = command.split()
    return {"name": "Mivo", "protocol": "uci", "command": words[0], "args": words[1:], "md5": None,
            "workingDirectory": None, "country": "unknown", "options": []}


def glib_update(context, loop):
    while context.pending():
        context.iteration(False)
    loop.call_later(0.01, glib_update, context, loop)


async def play(white, black, seconds, increment):
    players = []
    for command, color in ((white, WHITE), (black, BLACK)):
        players.append(await discoverer.initPlayerEngine(engine_entry(command), color, 20, NormalBoard,
                                                        secs=seconds, incr=increment))
    model = GameModel(TimeModel(seconds, increment))
    model.setPlayers(players)
    ended = asyncio.Event()
    model.connect("game_ended", lambda *_: ended.set())
    model.start()
    await asyncio.wait_for(ended.wait(), timeout=20 * (seconds + 60 * increment) + 60)
    print("pychess game: status", model.status, "reason", model.reason, "plies", model.ply)
    print("pychess moves:", " ".join(str(m) for m in model.moves))
    # As the window does on closing, but through kill(): PyChess 1.0.3's terminate() and end() fail in
    # UCIEngine.end on Python 3.11. kill() sends "stop" and "quit".
    for player in players:
        player.kill(model.reason)
    await asyncio.sleep(1)


async def analyse(command, fen, seconds):
    from pychess.System import conf
    from pychess.Utils.Board import Board
    from pychess.Utils.Move import parseAny
    conf.set("infinite_analysis", True)  # the analysis runs until it is ended, as in the window's default
    analyser = await discoverer.initAnalyzerEngine(engine_entry(command), ANALYZING, NormalBoard)
    reports = []
    analyser.connect("analyze", lambda _engine, analysis: reports.append(analysis))
    event = asyncio.Event()
    analyser.start(event, set())
    await event.wait()
    await asyncio.sleep(1)
    analyser.setBoard(Board(setup=fen))
    await asyncio.sleep(seconds)
    # A move made on the board: the window stops the analysis (and waits for its answer) and analyses anew.
    analyser.setBoard(Board(setup=fen).move(parseAny(Board(setup=fen), "e2a6")))
    await asyncio.sleep(seconds)
    print("pychess analysis: %d reports, last: %s" % (len(reports), str(reports[-1])[:200] if reports else None))
    # Closing: PyChess's kill() sends "stop" and "quit" but ends the process before they are written, so the
    # analysis is stopped first, as a click on the analysis switch does.
    print("stop", file=analyser.engine)
    await asyncio.sleep(1)
    analyser.kill(LOCAL)
    await asyncio.sleep(1)


def main():
    loop = asyncio.SelectorEventLoop()
    asyncio.set_event_loop(loop)
    loop.call_soon(glib_update, GLib.MainContext.default(), loop)
    if len(sys.argv) == 6 and sys.argv[1] == "game":
        job = play(sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5]))
    elif len(sys.argv) == 5 and sys.argv[1] == "analysis":
        job = analyse(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    loop.run_until_complete(job)


if __name__ == "__main__":
    main()
