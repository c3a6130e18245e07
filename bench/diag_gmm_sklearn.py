#!/usr/bin/python3
"""scikit-learn's diagonal GaussianMixture on the frames of diag_gmm_bench,
from the first K frames as means, unit variances and equal
weights: scoring every frame, and one EM iteration (an expectation and a
maximisation step). Usage: diag_gmm_sklearn.py FRAMES DIM K"""
import sys
import warnings

import numpy as np
from sklearn.mixture import GaussianMixture
from timing import both, report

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
fitted = model().fit(frames)
gm = model().fit(frames)
report("scikit-learn %s, %d frames of %d, %d diagonal components, best and median of 7:" % (
    __import__("sklearn").__version__, len(frames), dim, k), [
    ("score_samples", both(lambda threads: fitted.score_samples(frames)), ""),
    ("EM iteration", both(lambda threads: em_iteration(gm)), "_e_step + _m_step"),
    ("fit, 1 iter", both(lambda threads: model().fit(frames)),
     "initial estimate, one iteration and the final expectation"),
])
