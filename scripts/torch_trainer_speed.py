#!/usr/bin/env python3
# Usage: python3 scripts/torch_trainer_speed.py <records.bin> <threads> sparse|dense  (Debian: python3-torch,
# python3-numpy; run with /usr/bin/python3 where another Python comes first on the PATH). Not part of any test.
#
# Training speed of the same network (768 -> 256 shared, SCReLU, 512 -> 1, MSE on sigmoid, Adam, batch 16384) in
# PyTorch on the CPU: sparse inputs through EmbeddingBag, and dense one-hot inputs through Linear. The records are
# decoded once beforehand; only the training steps are timed.
import sys, time
import numpy as np
import torch

path, threads, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
torch.set_num_threads(threads)
N, B, H = 16384 * 40, 16384, 256
rec = np.fromfile(path, dtype=np.uint8, count=N * 32).reshape(N, 32)
occ = rec[:, 0:8].copy().view(np.uint64).ravel()
nib = rec[:, 8:24]
nibbles = np.stack([nib & 15, nib >> 4], axis=2).reshape(N, 32).astype(np.int64)
bits = ((occ[:, None] >> np.arange(64, dtype=np.uint64)) & np.uint64(1)).astype(bool)
sq = np.argsort(~bits, axis=1, kind="stable")[:, :32].astype(np.int64)
count = bits.sum(1)
mask = np.arange(32)[None, :] < count[:, None]
kind = nibbles & 7
black = nibbles >> 3
white_f = np.where(mask, (black * 6 + kind - 1) * 64 + sq, 768)
black_f = np.where(mask, ((1 - black) * 6 + kind - 1) * 64 + (sq ^ 56), 768)
stm = rec[:, 27].astype(np.int64)
us = np.where(stm[:, None] == 0, white_f, black_f)
them = np.where(stm[:, None] == 0, black_f, white_f)
score = rec[:, 24:26].copy().view(np.int16).ravel().astype(np.float32)
score = np.where(stm == 0, score, -score)
res = rec[:, 26].astype(np.float32) / 2
res = np.where(stm == 0, res, 1 - res)
target = 0.75 / (1 + np.exp(-score / 400)) + 0.25 * res
us, them, target = torch.from_numpy(us), torch.from_numpy(them), torch.from_numpy(target.astype(np.float32))


class Sparse(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.ft = torch.nn.EmbeddingBag(769, H, mode="sum", padding_idx=768)
        self.bias = torch.nn.Parameter(torch.zeros(H))
        self.out = torch.nn.Linear(2 * H, 1)

    def forward(self, u, t):
        x = torch.cat([self.ft(u) + self.bias, self.ft(t) + self.bias], 1).clamp(0, 1) ** 2
        return self.out(x).squeeze(1)


class Dense(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.ft = torch.nn.Linear(768, H)
        self.out = torch.nn.Linear(2 * H, 1)

    def forward(self, u, t):
        def one_hot(f):
            d = torch.zeros(f.shape[0], 769)
            d.scatter_(1, f, 1.0)
            return d[:, :768]
        x = torch.cat([self.ft(one_hot(u)), self.ft(one_hot(t))], 1).clamp(0, 1) ** 2
        return self.out(x).squeeze(1)


net = Sparse() if mode == "sparse" else Dense()
opt = torch.optim.Adam(net.parameters(), lr=1e-3)


def step(i):
    s = slice(i * B, (i + 1) * B)
    opt.zero_grad()
    loss = ((torch.sigmoid(net(us[s], them[s])) - target[s]) ** 2).mean()
    loss.backward()
    opt.step()
    return loss.item()


for i in range(5):
    step(i)
start = time.time()
for i in range(5, 40):
    loss = step(i)
seconds = time.time() - start
print(f"torch {torch.__version__} {mode} threads {threads}: {35 * B / seconds:.0f} positions/s (loss {loss:.5f})")
