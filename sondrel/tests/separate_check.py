"""Two talkers 90 degrees apart for the separation's tests: the recording
of the eight-microphone array, and the signal-to-interference ratios of
separated signals.

    separate_check.py record <folder>
        writes mixture.f32 (the recording, 8 channels interleaved, float32 on
        the 16-bit scale), talker0.f32 and talker1.f32 (each talker's signal
        as it reaches the array centre) and talkers.txt (per talker: id,
        azimuth and elevation in degrees, and the unit vector x y z).

    separate_check.py measure <folder> <start> <signal0.f32> <signal1.f32>
        prints, per talker, the SIR (dB) of microphone 0 and of the separated
        signal, from sample start on.

A signal's SIR: it is fitted, by least squares, with each talker's signal
through a short filter of its own (causal and anticausal taps, so that small
delays and the band limits of the separation count as the talker's); the
SIR is the power of the fit to the wanted talker over the power of the fit
to the other one.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulate  # noqa: E402

RATE = 16000
SECONDS = 6.0
DISTANCE = 180.0
TALKERS = [(0.0, 10.0), (90.0, 10.0)]  # azimuth, elevation (degrees)
TAPS = 48


def voices(samples):
    """Two different stretches of speech, each samples long."""
    v = simulate.speech(RATE)
    v = np.tile(v, samples // len(v) + 2)
    offset = len(v) // 3 + int(1.7 * RATE)
    return v[:samples], v[offset:offset + samples]


def record(folder):
    samples = int(SECONDS * RATE)
    signals = voices(samples)
    sources = [simulate.Source(az, el, s, DISTANCE) for (az, el), s in zip(TALKERS, signals)]
    x = simulate.record(simulate.CUBOID, sources, RATE, diffuse=30.0, sensor=10.0, length=samples)
    np.round(x).astype("<f4").tofile(os.path.join(folder, "mixture.f32"))
    with open(os.path.join(folder, "talkers.txt"), "w") as out:
        for i, ((az, el), s) in enumerate(zip(TALKERS, signals)):
            s.astype("<f4").tofile(os.path.join(folder, f"talker{i}.f32"))
            print(i, az, el, *simulate.unit(az, el), file=out)


def delayed(r, taps):
    """Columns: r delayed by -taps/2 .. taps/2 - 1 samples."""
    half = taps // 2
    n = len(r)
    cols = []
    for d in range(-half, taps - half):
        c = np.zeros(n)
        if d >= 0:
            c[d:] = r[:n - d]
        else:
            c[:d] = r[-d:]
        cols.append(c)
    return np.stack(cols, axis=1)


def sir(y, references, wanted, start):
    """SIR (dB) of y for references[wanted] against the others."""
    n = min(len(y), *(len(r) for r in references))
    y = np.asarray(y[:n], float)[start:]
    blocks = [delayed(np.asarray(r[:n], float), TAPS)[start:] for r in references]
    h, *_ = np.linalg.lstsq(np.concatenate(blocks, axis=1), y, rcond=None)
    fits = [b @ h[i * TAPS:(i + 1) * TAPS] for i, b in enumerate(blocks)]
    target = np.sum(fits[wanted] ** 2)
    interference = sum(np.sum(f ** 2) for i, f in enumerate(fits) if i != wanted)
    return 10.0 * np.log10(target / interference)


def measure(folder, start, outputs):
    references = [np.fromfile(os.path.join(folder, f"talker{i}.f32"), "<f4") for i in range(len(TALKERS))]
    mic0 = np.fromfile(os.path.join(folder, "mixture.f32"), "<f4").reshape(-1, 8)[:, 0]
    for i, path in enumerate(outputs):
        y = np.fromfile(path, "<f4")
        print(f"talker {i}: microphone 0 {sir(mic0, references, i, start):.2f} dB, "
              f"separated {sir(y, references, i, start):.2f} dB")


def main():
    if sys.argv[1] == "record":
        record(sys.argv[2])
    else:
        measure(sys.argv[2], int(sys.argv[3]), sys.argv[4:])


if __name__ == "__main__":
    main()
