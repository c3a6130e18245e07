#!/usr/bin/python3
"""scikit-learn's k-means on the frames of vq_models_bench, the same work as
ours: classification of every frame against the first K frames as codebook
(predict), and one Lloyd step from them, that is one assignment and one mean
update (scikit-learn's own Lloyd iteration, not a fit). Single precision, as
ours. Usage: vq_sklearn.py FRAMES DIM K"""
import sys
import warnings

import numpy as np
from sklearn.cluster import KMeans
from sklearn.cluster._k_means_lloyd import lloyd_iter_chunked_dense

from timing import both, report

frames = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, int(sys.argv[2]))
k = int(sys.argv[3])
start = frames[:k].copy()
weights = np.ones(len(frames), dtype=np.float32)


def lloyd_step(threads):
    centres = np.empty_like(start)
    lloyd_iter_chunked_dense(frames, weights, start, centres, np.zeros(k, dtype=np.float32),
                             np.empty(len(frames), dtype=np.int32), np.zeros(k, dtype=np.float32), threads)


warnings.simplefilter("ignore")
model = KMeans(n_clusters=k, init=start, n_init=1, max_iter=1, algorithm="lloyd").fit(frames)
model.cluster_centers_ = start
report("scikit-learn %s, %d frames of %d against %d codewords, best and median of 7:" % (
    __import__("sklearn").__version__, len(frames), frames.shape[1], k), [
    ("classify", both(lambda threads: model.predict(frames)), "predict"),
    ("Lloyd step", both(lloyd_step), "one assignment and mean update"),
])
