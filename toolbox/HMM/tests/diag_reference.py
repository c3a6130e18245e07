"""One training pass of the packed diagonal mixture, transcribed in numpy with
the same single and double precision steps, on raw files.

estep FRAMES STATE DIM K OUT: FRAMES holds float32 frames of DIM values;
  STATE the K x DIM float32 means, the K x DIM float32 variances and the K
  float64 normalisers. Smooths the variances, inverts them, accumulates the
  responsibilities of every frame, and writes the K x DIM float64 sums of
  x, the K x DIM float64 sums of x^2 and the K float64 counts to OUT.
"""
import sys

import numpy as np

f32, f64 = np.float32, np.float64


def estep(frames, mean, var, norm):
    k, dim = mean.shape
    total = np.zeros(dim, f32)
    for c in range(k):  # single precision, components in order
        total = total + var[c]
    smoothed = (0.7 * var.astype(f64) + 0.3 * total.astype(f64) / k).astype(f32)
    lam = f32(1) / smoothed
    diff = frames[:, None, :] - mean[None, :, :]
    terms = lam[None, :, :] * (diff * diff)  # every term in single precision
    dist = np.zeros(terms.shape[:2], f64)
    for d in range(dim):  # summed over the dimensions in order, in double
        dist += terms[:, :, d].astype(f64)
    p = norm[None, :] * np.exp(-dist)
    total_p = np.zeros(len(frames), f64)
    for c in range(k):
        total_p += p[:, c]
    gamma = (p / (total_p[:, None] + 1e-120)).astype(f32)
    t = frames[:, None, :] * gamma[:, :, None]  # single precision
    sq = frames[:, None, :] * t
    # cumsum adds the frames strictly in order, as the trainer does
    s1 = np.cumsum(t.astype(f64), axis=0)[-1]
    s2 = np.cumsum(sq.astype(f64), axis=0)[-1]
    n = np.cumsum(gamma.astype(f64), axis=0)[-1]
    return s1, s2, n


def main():
    if sys.argv[1] != "estep":
        raise SystemExit("unknown mode " + sys.argv[1])
    dim, k = int(sys.argv[4]), int(sys.argv[5])
    frames = np.fromfile(sys.argv[2], dtype=f32).reshape(-1, dim)
    state = open(sys.argv[3], "rb").read()
    mean = np.frombuffer(state, f32, k * dim, 0).reshape(k, dim)
    var = np.frombuffer(state, f32, k * dim, 4 * k * dim).reshape(k, dim)
    norm = np.frombuffer(state, f64, k, 8 * k * dim)
    s1, s2, n = estep(frames, mean, var, norm)
    with open(sys.argv[6], "wb") as out:
        out.write(s1.astype(f64).tobytes())
        out.write(s2.astype(f64).tobytes())
        out.write(n.astype(f64).tobytes())


if __name__ == "__main__":
    main()
