#!/usr/bin/env python3
"""The two halves of scripts/gui_check.sh: a tap between a chess interface and Mivo, and the check of what it saw.

    gui_tap.py tap DIR MIVO [ARGS...]   run MIVO in DIR (its log Mivo.log is written there), pass standard input
                                        and output through, and write every line each way to DIR/transcript.txt
                                        ("> " for a line the interface sent, "< " for one Mivo wrote)
    gui_tap.py check DIR [GUI_OUTPUT]   check DIR's transcript and Mivo.log (and the interface's own output, when
                                        given) for the faults below; prints one line per check and exits 1 on any

The faults: a move refused as illegal (Mivo's "Illegal move" info line, or the interface's words for one); a
search without its answer (each "go" other than "go perft" must get exactly one "bestmove", and no "bestmove" may
come before its "go"); a line the interface sent that the log did not receive (the log's received
records must be the transcript's lines in order, the first "uci" aside: the log starts after it); a zero byte in
the log; a session in which Mivo never answered a search.
"""

import os
import signal
import subprocess
import sys
import threading

RECEIVED = ">>> RECEIVED FROM GUI >>> "
ILLEGAL_WORDS = ("Illegal move", "illegal move", "Illegal Move")


def tap(directory, command):
    # An interface that ends the engine with a signal right after "stop" and "quit" (PyChess does) must not cut the
    # lines it already wrote: the tap passes on what it has read and ends with Mivo.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    os.makedirs(directory, exist_ok=True)
    transcript = open(os.path.join(directory, "transcript.txt"), "ab", buffering=0)
    lock = threading.Lock()
    engine = subprocess.Popen(command, cwd=directory, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)

    def record(mark, line):
        with lock:
            transcript.write(mark + line if line.endswith(b"\n") else mark + line + b"\n")

    def to_engine():
        try:
            for line in sys.stdin.buffer:
                record(b"> ", line)
                engine.stdin.write(line)
                engine.stdin.flush()
        except (BrokenPipeError, OSError):
            pass
        try:
            engine.stdin.close()
        except OSError:
            pass

    threading.Thread(target=to_engine, daemon=True).start()
    out = sys.stdout.buffer
    for line in iter(engine.stdout.readline, b""):
        record(b"< ", line)
        try:
            out.write(line)
            out.flush()
        except (BrokenPipeError, OSError):
            break
    return engine.wait()


def check(directory, gui_output=None):
    faults = []
    if not os.path.exists(os.path.join(directory, "transcript.txt")):
        print(f"  {directory}: FAULT Mivo was never started (no transcript)")
        return 1
    with open(os.path.join(directory, "transcript.txt"), "rb") as f:
        lines = [l.rstrip(b"\n").decode("utf-8", "replace") for l in f]
    sent = [l[2:] for l in lines if l.startswith("> ")]
    written = [l[2:] for l in lines if l.startswith("< ")]

    illegal = [l for l in written if any(w in l for w in ILLEGAL_WORDS)]
    if gui_output and os.path.exists(gui_output):
        with open(gui_output, "rb") as f:
            illegal += [l.decode("utf-8", "replace").strip() for l in f
                        if any(w.encode() in l for w in ILLEGAL_WORDS)]
    if illegal:
        faults.append(f"illegal moves: {len(illegal)} (first: {illegal[0]})")

    # Every search gets exactly one answer: as many answers as searches, and never more answers than searches so
    # far (the interface may send the next "go" before it has read the answer to the last).
    searches = answers = extra = 0
    for l in lines:
        if l.startswith("> go") and not l.startswith("> go perft"):
            searches += 1
        elif l.startswith("< bestmove"):
            answers += 1
            extra += answers > searches
    if answers != searches or extra:
        faults.append(f"{searches} searches, {answers} answers ({extra} before their search)")
    if answers == 0:
        faults.append("no search was answered")

    log_path = os.path.join(directory, "Mivo.log")
    log = open(log_path, "rb").read() if os.path.exists(log_path) else b""
    zero_bytes = log.count(b"\0")
    if zero_bytes:
        faults.append(f"zero bytes in the log: {zero_bytes}")
    received = [l.split(RECEIVED, 1)[1] for l in log.decode("utf-8", "replace").split("\n") if RECEIVED in l]
    expected = [l.rstrip("\r") for l in sent if l.strip()]
    if expected and expected[0].strip() == "uci":
        expected = expected[1:]
    received = [l.rstrip("\r") for l in received]
    if received != expected:
        lost = next((i for i, (a, b) in enumerate(zip(expected, received)) if a != b), min(len(expected), len(received)))
        faults.append(f"lost lines: the interface sent {len(expected)}, the log received {len(received)}; "
                      f"first difference at line {lost + 1}: sent "
                      f"{expected[lost] if lost < len(expected) else '(nothing)'!r}, logged "
                      f"{received[lost] if lost < len(received) else '(nothing)'!r}")

    print(f"  {directory}: {len(sent)} lines in, {len(written)} out, {searches} searches, {answers} answers, "
          f"log {len(log)} bytes, {len(received)} lines received")
    for fault in faults:
        print(f"  FAULT {fault}")
    return 1 if faults else 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "tap":
        sys.exit(tap(sys.argv[2], sys.argv[3:]))
    if len(sys.argv) in (3, 4) and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None))
    print(__doc__, file=sys.stderr)
    sys.exit(2)


if __name__ == "__main__":
    main()
