#!/usr/bin/python3
"""scikit-learn's k-means on the frames of vq_models_bench, one thread:
classification against the first K frames as codebook, and one Lloyd pass
from them. Best of five. Usage: vq_sklearn.py FRAMES DIM K"""
import sys
import warnings

import numpy as np
from sklearn.cluster import KMeans
from threadpoolctl import threadpool_limits

from timing import best

frames = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, int(sys.argv[2]))
k = int(sys.argv[3])
start = frames[:k].copy()


warnings.simplefilter("ignore")
with threadpool_limits(limits=1):
    model = KMeans(n_clusters=k, init=start, n_init=1, max_iter=1, algorithm="lloyd").fit(frames)
    classify = best(lambda: model.predict(frames))
    lloyd = best(lambda: KMeans(n_clusters=k, init=start, n_init=1, max_iter=1, algorithm="lloyd").fit(frames))
print("scikit-learn, one thread, %d frames of %d against %d codewords:" % (len(frames), frames.shape[1], k))
print("  classify   %8.1f ms (CPU %8.1f ms)" % classify)
print("  Lloyd pass %8.1f ms (CPU %8.1f ms; fit with max_iter=1: one assignment and mean update, plus the final labels)" % lloyd)
