#!/usr/bin/python3
"""scikit-learn's diagonal Gaussian mixture and k-means on the frames of
gmm_models_bench, one thread, from the same start (Gaussian k estimated on
every K-th frame from frame k). Scoring: the best weighted component of every
frame, and the full log-likelihood; re-estimation: one k-means Lloyd pass and
one EM iteration. Best of five. Usage: gmm_sklearn.py FRAMES DIM K"""
import sys
import warnings

import numpy as np
from sklearn.cluster import KMeans
from sklearn.mixture import GaussianMixture
from threadpoolctl import threadpool_limits

from timing import best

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


warnings.simplefilter("ignore")
with threadpool_limits(limits=1):
    gm = fitted()
    best_component = best(lambda: gm._estimate_weighted_log_prob(x).max(axis=1))
    loglik = best(lambda: gm.score_samples(x))
    lloyd = best(lambda: KMeans(n_clusters=k, init=means, n_init=1, max_iter=1, algorithm="lloyd").fit(frames))
    em = best(lambda: GaussianMixture(n_components=k, covariance_type="diag", max_iter=1, weights_init=weights,
                                      means_init=means, precisions_init=1 / variances, init_params="random",
                                      tol=0).fit(x))
n = len(x)
print("scikit-learn, one thread, %d frames of %d against %d diagonal Gaussians:" % (n, x.shape[1], k))
print("  best component %8.1f ms (CPU %8.1f ms, %.2f M frames/s)" % (best_component + (n / best_component[0] / 1000,)))
print("  log-likelihood %8.1f ms (CPU %8.1f ms, %.2f M frames/s)" % (loglik + (n / loglik[0] / 1000,)))
print("  k-means pass   %8.1f ms (CPU %8.1f ms; Lloyd, max_iter=1)" % lloyd)
print("  EM iteration   %8.1f ms (CPU %8.1f ms; fit with max_iter=1, plus its initial E-step)" % em)
