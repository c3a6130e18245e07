"""Reference computations for the mixture tests, on raw files in one folder.

The folder holds frames.f32 (N x D float32) and, for a mixture of K
Gaussians, means.f64 and inverse.f64 (K x D float64, the inverse variances),
logw.f64 (K) and counts.i32 (K, the frames each Gaussian was estimated on).

level0 DIR D: one Gaussian estimated from all the frames: its mean, then its
  floored inverse variances, written to DIR/out.f64.
score DIR D: for every frame the best value over the Gaussians of the squared
  Mahalanobis distance plus half the log-variances minus the log weight, then
  the index of that Gaussian, written as pairs to DIR/out.f64.
kmeans DIR D: one re-estimation pass: frames go to the nearest mean under the
  count-weighted pooled covariance; per Gaussian the count, the log weight,
  the mean and the inverse variances, written to DIR/out.f64.
map DIR D: MAP adaptation of the means with a relevance of 15 frames; the new
  means, written to DIR/out.f64.
"""
import sys

import numpy as np

FLOOR = 0.001


def load(folder, dim):
    frames = np.fromfile(folder + "/frames.f32", dtype=np.float32).reshape(-1, dim)
    return frames


def load_mixture(folder, dim):
    means = np.fromfile(folder + "/means.f64").reshape(-1, dim)
    inverse = np.fromfile(folder + "/inverse.f64").reshape(-1, dim)
    logw = np.fromfile(folder + "/logw.f64")
    counts = np.fromfile(folder + "/counts.i32", dtype=np.int32)
    return means, inverse, logw, counts


def estimate(frames):
    """Mean and floored inverse variances of one Gaussian."""
    n = len(frames)
    x = frames.astype(np.float64)
    s = x.sum(axis=0)
    q = (frames * frames).astype(np.float64).sum(axis=0)  # squares in float32
    q = q - s * s / (n + FLOOR)
    inverse = 1.0 / (q / (n + FLOOR) + FLOOR)
    return s / n, inverse


def distances(frames, means, inverse):
    x = frames.astype(np.float64)
    d = (((x[:, None, :] - means[None, :, :]) ** 2) * inverse[None, :, :]).sum(axis=2)
    return d - 0.5 * np.log(inverse).sum(axis=1)[None, :]


def score(frames, means, inverse, logw):
    d = (distances(frames, means, inverse) - logw[None, :]).astype(np.float32)
    best = d.argmin(axis=1)
    return np.stack([d[np.arange(len(d)), best], best], axis=1).astype(np.float64)


def kmeans(frames, means, inverse, counts):
    pooled = counts.sum() / (counts[:, None] / inverse).sum(axis=0)
    labels = distances(frames, means, np.tile(pooled, (len(means), 1))).argmin(axis=1)
    out = []
    for k in range(len(means)):
        members = frames[labels == k]
        if len(members) == 0:
            raise SystemExit("no frame for Gaussian %d" % k)
        mean, inv = estimate(members)
        logw = np.log(np.float32(len(members)) / np.float32(len(frames)))
        out.append(np.concatenate([[len(members), logw], mean, inv]))
    return np.array(out)


def adapt(frames, means, inverse, logw):
    labels = score(frames, means, inverse, logw)[:, 1].astype(int)
    out = means.copy()
    for k in range(len(means)):
        members = frames[labels == k].astype(np.float64)
        c = len(members)
        if c:
            alpha = c / (15.0 + c)
            out[k] = alpha * members.mean(axis=0) + (1 - alpha) * means[k]
    return out


def main():
    mode, folder, dim = sys.argv[1], sys.argv[2], int(sys.argv[3])
    frames = load(folder, dim)
    if mode == "level0":
        out = np.concatenate(estimate(frames))
    else:
        means, inverse, logw, counts = load_mixture(folder, dim)
        if mode == "score":
            out = score(frames, means, inverse, logw)
        elif mode == "kmeans":
            out = kmeans(frames, means, inverse, counts)
        elif mode == "map":
            out = adapt(frames, means, inverse, logw)
        else:
            raise SystemExit("unknown mode " + mode)
    np.asarray(out, dtype=np.float64).tofile(folder + "/out.f64")


if __name__ == "__main__":
    main()
