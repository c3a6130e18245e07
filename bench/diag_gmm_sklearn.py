#!/usr/bin/python3
"""scikit-learn's diagonal GaussianMixture on the frames of diag_gmm_bench,
one thread, from the first K frames as means, unit variances and equal
weights: scoring every frame, and one EM iteration (an expectation and a
maximisation step). Best of five. Usage: diag_gmm_sklearn.py FRAMES DIM K"""
import sys
import warnings

import numpy as np
from sklearn.mixture import GaussianMixture
from threadpoolctl import threadpool_limits

from timing import best

frames = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, int(sys.argv[2])).astype(np.float64)
dim, k = frames.shape[1], int(sys.argv[3])


def model():
    return GaussianMixture(n_components=k, covariance_type="diag", max_iter=1, init_params="random",
                           weights_init=np.full(k, 1.0 / k), means_init=frames[:k].copy(),
                           precisions_init=np.ones((k, dim)), random_state=0)


def em_iteration(gm):
    _, log_resp = gm._e_step(frames)
    gm._m_step(frames, log_resp)


warnings.simplefilter("ignore")
with threadpool_limits(limits=1):
    fitted = model().fit(frames)
    score = best(lambda: fitted.score_samples(frames))
    gm = model().fit(frames)
    em = best(lambda: em_iteration(gm))
    fit = best(lambda: model().fit(frames))
print("scikit-learn, one thread, %d frames of %d, %d diagonal components:" % (len(frames), dim, k))
print("  score_samples %8.1f ms (CPU %8.1f ms)" % score)
print("  EM iteration  %8.1f ms (CPU %8.1f ms; _e_step + _m_step)" % em)
print("  fit, 1 iter   %8.1f ms (CPU %8.1f ms; initial estimate, one iteration and the final expectation)" % fit)
