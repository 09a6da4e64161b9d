#!/usr/bin/env python3
"""Fits the win/draw/loss model of the UCI_ShowWDL option to the results of Mivo's own games.

    /usr/bin/python3 scripts/fit_wdl.py FILE.bin [FILE.bin ...] [--test-every 5] [--steps 3000]

Each file is a sequence of 32-byte training records (core/training_record.h); only whole records are read, so a
file still being written can be read. The records of one game lie together in file order, so the games are told
apart there: a record starts a new game when its game's result differs from the record before, when it has more
pieces on the board, or when its move number is lower (a game only loses pieces and counts its moves up). Every
`--test-every`-th game is held out; the model is fitted on the others and judged on those.

The model, with s the search's score from the side to move's view (centipawns) and m the material on the board
(pawn 1, knight and bishop 3, rook 5, queen 9; 78 at the start), t = clamp(m, MIN, MAX) / 78:

    win  = sigmoid((s - a(t)) / b(t))
    loss = sigmoid((-s - a(t)) / b(t))
    draw = 1 - win - loss

with a and b cubic in t. It is fitted by maximum likelihood (the log-loss of the three outcomes), and the script
prints the constants as the engine's table (uci/wdl.cpp), the held-out log-loss beside that of constant outcome
frequencies, and the calibration by score bucket: the model's mean win/draw/loss against the outcomes observed.
"""

import argparse
import os
import sys

import numpy as np

RECORD = np.dtype([
    ("occupancy", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("result", "u1"), ("side_to_move", "u1"),
    ("fifty", "u1"), ("flags", "u1"), ("fullmove", "<u2")])
assert RECORD.itemsize == 32

# Material of a piece kind as the record's nibbles hold it (kind 1 pawn .. 6 king; 0 an empty nibble).
KIND_MATERIAL = np.array([0, 1, 3, 3, 5, 9, 0, 0], dtype=np.int32)
START_MATERIAL = 78
MATERIAL_MIN, MATERIAL_MAX = 17, 78  # below, the fit has too few positions to tell the phases apart
SCORE_CAP = 2000                      # scores beyond are adjudication margins, not evaluations


def read_records(path):
    whole = os.path.getsize(path) // RECORD.itemsize
    with open(path, "rb") as f:
        data = np.fromfile(f, dtype=RECORD, count=whole)
    return data


def material_and_pieces(records):
    nibbles = np.empty((len(records), 32), dtype=np.uint8)
    nibbles[:, 0::2] = records["pieces"] & 15
    nibbles[:, 1::2] = records["pieces"] >> 4
    kinds = nibbles & 7
    material = KIND_MATERIAL[kinds].sum(axis=1)
    pieces = (kinds != 0).sum(axis=1)
    return material, pieces


def game_numbers(records, pieces):
    result = records["result"].astype(np.int32)
    move = records["fullmove"].astype(np.int32)
    new = np.ones(len(records), dtype=bool)
    new[1:] = (result[1:] != result[:-1]) | (pieces[1:] > pieces[:-1]) | (move[1:] < move[:-1])
    return np.cumsum(new) - 1


def features(t):
    return np.stack([np.ones_like(t), t, t * t, t * t * t], axis=1)


def sigmoid(x):
    return 1.0 / (1.0 + np.exp(-np.clip(x, -500.0, 500.0)))


def predict(params, s, t):
    f = features(t)
    a = f @ params[:4]
    b = np.maximum(f @ params[4:], 1.0)
    win = sigmoid((s - a) / b)
    loss = sigmoid((-s - a) / b)
    return win, np.clip(1.0 - win - loss, 1e-9, 1.0), loss


def cells(s, t, outcome):
    """The positions grouped by (score, material): the distinct pairs and the wins, draws and losses of each."""
    key = (s.astype(np.int64) + SCORE_CAP) * 1000 + np.rint(t * START_MATERIAL).astype(np.int64)
    unique, inverse = np.unique(key, return_inverse=True)
    counts = np.zeros((len(unique), 3))
    for k in range(3):
        counts[:, k] = np.bincount(inverse, weights=(outcome == k).astype(np.float64), minlength=len(unique))
    cs = (unique // 1000 - SCORE_CAP).astype(np.float64)
    ct = (unique % 1000).astype(np.float64) / START_MATERIAL
    return cs, ct, counts  # counts[:, 0] losses, 1 draws, 2 wins


def log_loss(params, s, t, outcome):
    win, draw, loss = predict(params, s, t)
    p = np.where(outcome == 2, win, np.where(outcome == 1, draw, loss))
    return -np.mean(np.log(np.clip(p, 1e-12, 1.0)))


def gradient(params, s, t, counts):
    """The log-loss of the cells and its gradient in the eight parameters."""
    f = features(t)
    a = f @ params[:4]
    braw = f @ params[4:]
    b = np.maximum(braw, 1.0)
    zw, zl = (s - a) / b, (-s - a) / b
    win, loss = sigmoid(zw), sigmoid(zl)
    draw = np.clip(1.0 - win - loss, 1e-9, 1.0)
    dw, dl = win * (1 - win), loss * (1 - loss)  # d sigmoid / d z
    dwin_da, dloss_da = -dw / b, -dl / b
    dwin_db, dloss_db = -dw * zw / b, -dl * zl / b
    if_b = (braw > 1.0).astype(np.float64)
    n = counts.sum()
    # d(-log-loss sum) / d a and / d b: each outcome's count times d log p.
    cl, cd, cw = counts[:, 0], counts[:, 1], counts[:, 2]
    da = cw * dwin_da / np.maximum(win, 1e-12) + cl * dloss_da / np.maximum(loss, 1e-12) + \
        cd * (-dwin_da - dloss_da) / draw
    db = (cw * dwin_db / np.maximum(win, 1e-12) + cl * dloss_db / np.maximum(loss, 1e-12) +
          cd * (-dwin_db - dloss_db) / draw) * if_b
    value = -(cw * np.log(np.maximum(win, 1e-12)) + cd * np.log(draw) + cl * np.log(np.maximum(loss, 1e-12))).sum() / n
    return value, -np.concatenate([f.T @ da, f.T @ db]) / n


def fit(s, t, outcome, steps):
    """Damped Newton on the training positions grouped into cells, in the variable u = 2 (t - T0) / (1 - T0) - 1
    (on [-1, 1], where the cubic's monomials are far better conditioned than in t), from a flat start (a = 200,
    b = 150); the Hessian by differences of the gradient. Returns the coefficients in t."""
    cs, ct, counts = cells(s, t, outcome)
    print(f"  {len(cs)} cells of (score, material)", file=sys.stderr)
    t0 = MATERIAL_MIN / START_MATERIAL
    alpha, beta = -1.0 - 2.0 * t0 / (1.0 - t0), 2.0 / (1.0 - t0)  # u = alpha + beta t
    cu = alpha + beta * ct
    params = np.array([200.0, 0, 0, 0, 150.0, 0, 0, 0])
    value, g = gradient(params, cs, cu, counts)
    for step in range(1, steps + 1):
        h = np.empty((8, 8))
        for i in range(8):
            e = np.zeros(8)
            e[i] = 1e-3 * max(1.0, abs(params[i]))
            h[:, i] = (gradient(params + e, cs, cu, counts)[1] - g) / e[i]
        h = (h + h.T) / 2
        try:
            direction = -np.linalg.solve(h + 1e-9 * np.eye(8), g)
        except np.linalg.LinAlgError:
            direction = -g
        if direction @ g >= 0:
            direction = -g
        size = 1.0
        while size > 1e-6:
            trial = params + size * direction
            trial_value, trial_g = gradient(trial, cs, cu, counts)
            if trial_value < value:
                break
            size /= 2
        else:
            break
        improvement = value - trial_value
        params, value, g = trial, trial_value, trial_g
        print(f"  step {step}: training log-loss {value:.6f}", file=sys.stderr)
        if improvement < 1e-9:
            break
    # Back to coefficients of t.
    u_of_t = np.polynomial.Polynomial([alpha, beta])
    in_t = [np.polynomial.Polynomial(params[k:k + 4])(u_of_t).coef for k in (0, 4)]
    return np.concatenate([np.pad(c, (0, 4 - len(c))) for c in in_t])


def calibration(params, s, t, outcome):
    edges = [-10000, -600, -300, -200, -100, -50, -20, 20, 50, 100, 200, 300, 600, 10000]
    win, draw, loss = predict(params, s, t)
    rows = []
    for lo, hi in zip(edges[:-1], edges[1:]):
        sel = (s >= lo) & (s < hi)
        n = int(sel.sum())
        if n == 0:
            continue
        observed = [np.mean(outcome[sel] == k) for k in (2, 1, 0)]
        predicted = [win[sel].mean(), draw[sel].mean(), loss[sel].mean()]
        rows.append((lo, hi, n, predicted, observed))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--test-every", type=int, default=5, help="hold out every N-th game (default 5)")
    parser.add_argument("--steps", type=int, default=100, help="Newton steps at most")
    args = parser.parse_args()

    parts = []
    games_before = 0
    for path in args.files:
        records = read_records(path)
        material, pieces = material_and_pieces(records)
        game = game_numbers(records, pieces) + games_before
        games_before = int(game[-1]) + 1 if len(game) else games_before
        white = records["side_to_move"] == 0
        score = records["score"].astype(np.float64)
        result = records["result"].astype(np.int32)  # White's view: 0 lost, 1 draw, 2 won
        parts.append((np.where(white, score, -score), np.where(white, result, 2 - result), material, game))
        games = int(game[-1] - game[0]) + 1 if len(game) else 0
        print(f"{path}: {len(records)} positions, {games} games", file=sys.stderr)
    s = np.clip(np.concatenate([p[0] for p in parts]), -SCORE_CAP, SCORE_CAP)
    outcome = np.concatenate([p[1] for p in parts])
    material = np.concatenate([p[2] for p in parts])
    game = np.concatenate([p[3] for p in parts])
    t = np.clip(material, MATERIAL_MIN, MATERIAL_MAX) / START_MATERIAL
    test = game % args.test_every == args.test_every - 1
    train = ~test
    print(f"positions {len(s)}, games {games_before}: training {int(train.sum())} positions, "
          f"held out {int(test.sum())} positions ({int(len(np.unique(game[test])))} games)")

    params = fit(s[train], t[train], outcome[train], args.steps)
    print("constants (a0..a3, b0..b3; t = clamp(material, %d, %d) / %d):" % (MATERIAL_MIN, MATERIAL_MAX,
                                                                             START_MATERIAL))
    print("  a = {" + ", ".join(f"{x:.3f}" for x in params[:4]) + "}")
    print("  b = {" + ", ".join(f"{x:.3f}" for x in params[4:]) + "}")
    for m in (20, 40, 60, 78):
        tt = np.array([np.clip(m, MATERIAL_MIN, MATERIAL_MAX) / START_MATERIAL])
        print(f"  material {m}: a {float(features(tt) @ params[:4]):.1f}, b {float(features(tt) @ params[4:]):.1f}")

    freq = np.array([np.mean(outcome[train] == k) for k in (0, 1, 2)])
    base = -np.mean(np.log(freq[outcome[test]]))
    print(f"held-out log-loss: model {log_loss(params, s[test], t[test], outcome[test]):.5f}, "
          f"constant frequencies {base:.5f}; training log-loss {log_loss(params, s[train], t[train], outcome[train]):.5f}")
    print("held-out calibration by score (side to move's view): positions, predicted W/D/L, observed W/D/L")
    for lo, hi, n, predicted, observed in calibration(params, s[test], t[test], outcome[test]):
        print(f"  [{lo:6d}, {hi:6d}) {n:8d}  " + " ".join(f"{x:.3f}" for x in predicted) + "   " +
              " ".join(f"{x:.3f}" for x in observed))


if __name__ == "__main__":
    main()
