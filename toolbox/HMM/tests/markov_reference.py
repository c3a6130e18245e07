"""Reference computations for the Markov-chain tests, in float64.

transitions N IN OUT: IN holds a sequence of state labels (float32, each below
  N); OUT gets the N x N matrix, row by row, of the share of the steps leaving
  state j that go to state i (NaN for a state never left).
filter N IN OUT: IN holds an N x N transition matrix followed by the
  likelihoods of T frames (T x N); OUT gets the state probabilities after each
  frame, forward filtering from equally likely states, each frame normalised.
"""
import sys

import numpy as np


def transitions(n, labels):
    states = labels.astype(np.int64)
    counts = np.zeros((n, n))
    np.add.at(counts, (states[1:], states[:-1]), 1.0)
    with np.errstate(invalid="ignore", divide="ignore"):
        return counts / counts.sum(axis=0)


def filtered(n, values):
    matrix = values[: n * n].astype(np.float64).reshape(n, n)
    likelihoods = values[n * n :].astype(np.float64).reshape(-1, n)
    probs = np.ones(n)
    out = []
    for frame in likelihoods:
        if out:
            probs = matrix @ out[-1]
        weighted = frame * probs
        out.append(weighted / weighted.sum())
    return np.array(out)


def main():
    mode, n, src, dst = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    values = np.fromfile(src, dtype=np.float32)
    result = transitions(n, values) if mode == "transitions" else filtered(n, values)
    result.astype(np.float64).tofile(dst)


main()
