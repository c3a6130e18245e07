"""Independent reference for the network tests.

Usage: reference.py TOPO FUNCTIONS WEIGHTS INPUTS TARGETS OUT
TOPO and FUNCTIONS are comma-separated; WEIGHTS, INPUTS and TARGETS hold
float32 values (weights in the block layout: per neuron its input weights,
then its bias; patterns one after another). OUT receives float64 values: the
outputs of every pattern, the summed squared error, then the gradient of half
that error by central finite differences.

The outputs and the error use the sigmoids as the toolbox defines them, by
linear interpolation in tables of step 0.01 (entries rounded to float32); the
gradient uses the exact functions, whose derivatives back-propagation
applies. Everything else is float64.
"""
import sys

import numpy as np

EXACT = {"lin": lambda x: x, "sigmoid": lambda x: 1 / (1 + np.exp(-x)), "tansig": np.tanh}
GRID = np.arange(2001) * 0.01 - 10.0


def tabled(f):
    table = f(GRID.astype(np.float32).astype(np.float64)).astype(np.float32).astype(np.float64)
    return lambda x: np.interp(np.clip(x, -9.9, 9.9), GRID, table)


TABLED = {"lin": EXACT["lin"], "sigmoid": tabled(EXACT["sigmoid"]), "tansig": tabled(EXACT["tansig"])}


def layers(topo, w):
    at = 0
    for m, n in zip(topo[:-1], topo[1:]):
        block = w[at:at + n * (m + 1)].reshape(n, m + 1)
        yield block[:, :m], block[:, m]
        at += n * (m + 1)


def forward(topo, funcs, w, x, kind=TABLED):
    for (weights, bias), f in zip(layers(topo, w), funcs):
        x = kind[f](x @ weights.T + bias)
    return x


def error(topo, funcs, w, x, t, kind=TABLED):
    return float(np.sum((forward(topo, funcs, w, x, kind) - t) ** 2))


def main():
    topo = [int(v) for v in sys.argv[1].split(",")]
    funcs = sys.argv[2].split(",")
    w = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64)
    x = np.fromfile(sys.argv[4], dtype=np.float32).astype(np.float64).reshape(-1, topo[0])
    t = np.fromfile(sys.argv[5], dtype=np.float32).astype(np.float64).reshape(-1, topo[-1])
    h = 1e-6
    grad = np.empty_like(w)
    for i in range(w.size):
        up, down = w.copy(), w.copy()
        up[i] += h
        down[i] -= h
        grad[i] = (error(topo, funcs, up, x, t, EXACT) - error(topo, funcs, down, x, t, EXACT)) / (4 * h)
    out = np.concatenate([forward(topo, funcs, w, x).ravel(), [error(topo, funcs, w, x, t)], grad])
    out.tofile(sys.argv[6])


main()
