"""Reference computations for the quantiser tests, on raw float32 files.

lloyd FRAMES CODEBOOK DIM OUT: one Lloyd pass (nearest codeword by squared
  Euclidean distance, then the mean of each class) written to OUT.
sklearn FRAMES DIM K: prints the mean squared distance of the frames to the
  codebook that scikit-learn's KMeans finds with K means.
iris: prints the iris data that scikit-learn bundles, one frame a line:
  the class, then the four measurements.
"""
import sys

import numpy as np


def load(path, dim):
    return np.fromfile(path, dtype=np.float32).reshape(-1, dim)


def lloyd(frames, codebook):
    d = ((frames[:, None, :].astype(np.float64) - codebook[None, :, :]) ** 2).sum(axis=2)
    labels = d.argmin(axis=1)
    out = codebook.astype(np.float64).copy()
    for k in range(len(codebook)):
        members = frames[labels == k]
        if len(members) == 0:
            raise SystemExit("empty class %d" % k)
        out[k] = members.astype(np.float64).mean(axis=0)
    return out.astype(np.float32)


def main():
    mode = sys.argv[1]
    if mode == "lloyd":
        dim = int(sys.argv[4])
        lloyd(load(sys.argv[2], dim), load(sys.argv[3], dim)).tofile(sys.argv[5])
    elif mode == "sklearn":
        from sklearn.cluster import KMeans
        frames = load(sys.argv[2], int(sys.argv[3]))
        km = KMeans(n_clusters=int(sys.argv[4]), n_init=10, random_state=0).fit(frames)
        print(km.inertia_ / len(frames))
    elif mode == "iris":
        from sklearn.datasets import load_iris
        iris = load_iris()
        for label, frame in zip(iris.target, iris.data):
            print(label, *frame)
    else:
        raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
