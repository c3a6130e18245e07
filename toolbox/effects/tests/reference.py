"""Independent references for the effects kernels' tests.

Usage: reference.py COMMAND ARGS... IN OUT
IN holds float32 values, OUT receives float64 values.

  stereo N        IN holds six signals of N samples: the left and right
                  outputs for an impulse on the left input, the same for an
                  impulse on the right input, then a left and a right input.
                  OUT: the left and right outputs of the linear
                  time-invariant system with those impulse responses,
                  N samples each (numpy.convolve).
  saturate KIND T each sample through the curve KIND (hard, tanh, atan,
                  soft4) with threshold T, in float64.
"""
import sys

import numpy as np


def stereo(n, x):
    ll, lr, rl, rr, left, right = x.astype(np.float64).reshape(6, n)
    out_l = np.convolve(left, ll)[:n] + np.convolve(right, rl)[:n]
    out_r = np.convolve(left, lr)[:n] + np.convolve(right, rr)[:n]
    return np.concatenate([out_l, out_r])


def saturate(kind, t, x):
    x = x.astype(np.float64)
    if kind == "hard":
        return np.clip(x, -t, t)
    if kind == "tanh":
        return t * np.tanh(x / t)
    if kind == "atan":
        return t * 2 / np.pi * np.arctan(x / t)
    if kind == "soft4":
        return x / (1 + (x / t) ** 4) ** 0.25
    raise SystemExit("unknown curve " + kind)


def main():
    command, args, (inp, outp) = sys.argv[1], sys.argv[2:-2], sys.argv[-2:]
    x = np.fromfile(inp, dtype=np.float32)
    if command == "stereo":
        y = stereo(int(args[0]), x)
    elif command == "saturate":
        y = saturate(args[0], float(args[1]), x)
    else:
        raise SystemExit("unknown command " + command)
    y.astype(np.float64).tofile(outp)


if __name__ == "__main__":
    main()
