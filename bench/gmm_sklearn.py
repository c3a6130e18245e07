#!/usr/bin/python3
"""The work of gmm_models_bench done by scikit-learn on the same frames and
from the same start (Gaussian k estimated on every K-th frame from frame k),
in double precision as our sums: the best weighted component of every frame
(its weighted log-densities, then their maximum), and one k-means Lloyd
step (one assignment and one mean update, scikit-learn's own iteration)
for kmeans2, also in single precision, which scikit-learn keeps for float
input. Usage: gmm_sklearn.py FRAMES DIM K"""
import sys
import warnings

import numpy as np
from sklearn.cluster._k_means_lloyd import lloyd_iter_chunked_dense
from sklearn.mixture import GaussianMixture

from timing import both, report

frames = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, int(sys.argv[2]))
k = int(sys.argv[3])
x = frames.astype(np.float64)
groups = [x[i::k] for i in range(k)]
means = np.array([g.mean(axis=0) for g in groups])
variances = np.array([g.var(axis=0) + 0.001 for g in groups])
weights = np.array([len(g) for g in groups], dtype=np.float64) / len(x)


def fitted():
    gm = GaussianMixture(n_components=k, covariance_type="diag", max_iter=1, weights_init=weights,
                         means_init=means, precisions_init=1 / variances)
    gm.fit(x[:k * 2])  # sets up the fitted attributes; replaced below
    gm.weights_, gm.means_, gm.covariances_ = weights, means, variances
    gm.precisions_cholesky_ = 1 / np.sqrt(variances)
    return gm


def lloyd_step(data, start, threads):
    """One Lloyd iteration in the precision of data."""
    centres = np.empty_like(start)
    lloyd_iter_chunked_dense(data, np.ones(len(data), dtype=data.dtype), start, centres,
                             np.zeros(k, dtype=data.dtype), np.empty(len(data), dtype=np.int32),
                             np.zeros(k, dtype=data.dtype), threads)


means32 = means.astype(np.float32)


warnings.simplefilter("ignore")
gm = fitted()
report("scikit-learn %s, %d frames of %d against %d diagonal Gaussians, best and median of 7:" % (
    __import__("sklearn").__version__, len(x), x.shape[1], k), [
    ("best component", both(lambda threads: gm._estimate_weighted_log_prob(x).max(axis=1)),
     "weighted log-densities and their maximum"),
    ("k-means step", both(lambda threads: lloyd_step(x, means, threads)), "one assignment and mean update"),
    ("k-means, float", both(lambda threads: lloyd_step(frames, means32, threads)),
     "the same in single precision"),
])
