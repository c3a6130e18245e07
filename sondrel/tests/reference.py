"""Independent numpy references for the localisation toolbox's kernels.

Usage: reference.py <command> <args...> <in> <out>; in holds float32 values,
out receives float64 values.

  beam <length> <frames>   the beamformer's frame processing over frames of
                           8 x length interleaved samples (frames a multiple
                           of four): each channel's noise estimate and
                           weighted spectrum after the last frame, then the
                           28 pairs' correlations of the last analysis
"""

import sys

import numpy as np

MICS = 8
PAIRS = [(i, j) for i in range(MICS) for j in range(i + 1, MICS)]


def window(n):
    """The analysis window: b(x) = 0.5 - 0.5 cos(1.9979 x) on the outer
    quarters, sqrt(1 - b^2) of the folded index on the inner ones."""
    a = 4.0 * np.arange(n) / n
    x = np.where(a < 1, a, np.where(a < 2, 2 - a, np.where(a < 3, a - 2, 4 - a)))
    b2 = (0.5 - 0.5 * np.cos(1.9979 * x)) ** 2
    inner = (a >= 1) & (a < 3)
    return np.sqrt(np.where(inner, 1.0 - b2, b2))


def beam(samples, length, frames, reverb_level=0.2, reverb_decay=0.4):
    bins = length // 2 + 1
    w = window(length)
    shape = (MICS, bins)
    smoothed, win_min, minimum = np.zeros(shape), np.zeros(shape), np.zeros(shape)
    noise, reverb, speech = np.zeros(shape), np.zeros(shape), np.zeros(shape)
    gain_r = (1.0 - reverb_decay) * reverb_level
    cross = np.zeros((len(PAIRS), bins), dtype=complex)
    inner = slice(1, bins - 1)
    for count in range(frames):
        frame = samples[count * MICS * length:(count + 1) * MICS * length].reshape(length, MICS).T
        x = np.fft.rfft(frame * w, axis=1)
        x[:, 0] = 0.0
        p = np.abs(x) ** 2 + 1.0
        smoothed = 0.7 * smoothed + 0.3 * p
        smoothed[:, 0] = 0.0
        weighted = x / np.sqrt(p)
        sf = 0.25 * smoothed[:, :-2] + 0.5 * smoothed[:, 1:-1] + 0.25 * smoothed[:, 2:]
        if count % 150 == 0:
            minimum[:, inner] = np.minimum(win_min[:, inner], sf)
            win_min[:, inner] = sf
        else:
            minimum[:, inner] = np.minimum(minimum[:, inner], sf)
            win_min[:, inner] = np.minimum(win_min[:, inner], sf)
        rate = max(1.0 / (count + 1.0), 0.05)
        y = np.abs(x[:, inner]) ** 2
        nz = noise[:, inner]
        follow = (3.0 * minimum[:, inner] > sf) | (count <= 99) | (nz > y)
        nz = np.where(follow, (1.0 - rate) * nz + rate * y, nz)
        g = y - nz - reverb[:, inner]
        g = np.where(g < 0.0, 0.0, 0.15 * g)
        xi = (0.85 * speech[:, inner] + g) / (nz + 1.0 + reverb[:, inner])
        gain = xi / (1.0 + xi)
        speech[:, inner] = y * gain * gain
        reverb[:, inner] = reverb_decay * reverb[:, inner] + gain_r * speech[:, inner]
        noise[:, inner] = nz
        weighted[:, inner] *= gain
        for k, (i, j) in enumerate(PAIRS):
            cross[k] += weighted[i] * np.conj(weighted[j])
        if (count + 1) % 4 == 0:
            correlations = np.fft.irfft(cross, length, axis=1) * length
            cross[:] = 0.0
    return np.concatenate([noise.ravel(), weighted.real.ravel(), weighted.imag.ravel(), correlations.ravel()])


def main():
    command, *args, src, dst = sys.argv[1:]
    x = np.fromfile(src, dtype=np.float32).astype(float)
    if command == "beam":
        out = beam(x, int(args[0]), int(args[1]))
    else:
        raise SystemExit(f"unknown command {command}")
    out.astype(np.float64).tofile(dst)


if __name__ == "__main__":
    main()
