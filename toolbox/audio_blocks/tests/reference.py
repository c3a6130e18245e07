"""Independent references for the audio kernels' tests.

Usage: reference.py COMMAND ARGS... IN OUT
IN holds float32 values, OUT receives float64 values. Frames are rows of
length N (the first argument of every command).

  spectra N                   half-complex spectra (numpy.fft.rfft) of all
                              frames, then their power spectra (N/2 bins)
  cosine N                    scipy.fft orthonormal type-II DCT of all frames,
                              then their inverse DCT
  bounds K M SR LOW HIGH      mel filter boundaries (IN unused)
  mel K M SR LOW HIGH         Mel-layout filter energies of power spectra
  mfcc N M SR LOW HIGH WIN    MFCC of raw frames (WIN: HANNING or HAMMING)
  lpc N L                     predictors of L values of all frames, from the
                              autocorrelation with ac[0] * 1.0001 + 1, by
                              scipy.linalg.solve_toeplitz
  lfilter N B A               scipy.signal.lfilter of the concatenated frames
                              (B, A: comma-separated coefficients)
  timefilter N B A            scipy.signal.lfilter along the frames, for each
                              element position
  resample N F                frames[:, ::F], then frames with F - 1 zeros
                              after every sample
  firwin L THETA              scipy.signal.firwin low-pass, Hamming window
  median N B A                numpy.median of every coefficient over frames
                              c - B to c + A for every frame c, frames before
                              the first left out, the last one repeated after
  cms N A B                   each frame minus the mean of the frames B - 1
                              before to A after it, frame f weighted by
                              0.99999^(count + A - f) and the sum divided by
                              the mean weight (the last frame repeats)
  gcms N MASK                 each frame minus the mean of the frames so far
                              whose MASK entry (comma-separated 0/1) is 1;
                              frame 0 always counts
  dtmf N SR GAIN KEYS         frames of dual tones, KEYS comma-separated
                              "row:column" per frame, each key's phase
                              counted from the frame where it began (IN unused)

The mel placement is a transcription of the toolbox's formulas, single
precision where they are; everything else is float64.
"""
import sys

import numpy as np

MEL_LOG = np.log(2.428571428571429)
F32 = np.float32


def hz_to_mel(hz):
    t = F32(1) + F32(hz) / F32(700)
    mel = F32(1000) * np.log(t)
    return F32(np.float64(mel) / MEL_LOG)


def boundaries(bins, filters, sampling, low, high):
    nyquist = np.float64(F32(sampling / 2.0))
    mel_high, mel_low = hz_to_mel(high), hz_to_mel(low)
    out = []
    for i in range(filters + 2):
        m = F32(F32(i) * (mel_high - mel_low)) / F32(filters + 1) + mel_low
        hz = (bins * 700.0) * (np.exp(np.float64(m) * MEL_LOG / 1000.0) - 1.0)
        out.append(int(np.floor(0.5 + hz / nyquist)))
    return out


def filter_bank(bins, filters, sampling, low, high, mfcc):
    """Dense matrix of the triangular filters, one row per filter."""
    b = boundaries(bins, filters, sampling, low, high)
    bank = np.zeros((filters, bins))
    for g in range(filters):
        lo, peak, hi = b[g], b[g + 1], b[g + 2]
        weights = []
        rise_end = peak + 1 if mfcc else peak
        for j in range(lo + 1, rise_end):
            weights.append(np.float64(F32(j - lo) / F32(peak - lo)))
        for j in range(peak + 1 if mfcc else peak, hi):
            weights.append(np.float64(F32(hi - j) / F32(hi - peak)))
        length = max(0, hi - lo - 1 if mfcc else hi - lo)
        for j, w in enumerate(weights[:length]):
            if 0 <= lo + 1 + j < bins:
                bank[g, lo + 1 + j] = w
    return bank


def half_complex(frames):
    n = frames.shape[1]
    spectra = np.fft.rfft(frames.astype(np.float64), axis=1)
    out = np.zeros(frames.shape)
    out[:, 0] = spectra[:, 0].real
    for k in range(1, (n + 1) // 2):
        out[:, k] = spectra[:, k].real
        out[:, n - k] = spectra[:, k].imag
    if n % 2 == 0:
        out[:, n // 2] = spectra[:, n // 2].real
    return out


def mfcc(frames, filters, sampling, low, high, window):
    n = frames.shape[1]
    i = np.arange(n)
    if window == "HANNING":
        w = 0.5 - 0.5 * np.cos(2 * np.pi * i / n)
    else:
        w = 0.54 - 0.46 * np.cos(2 * np.pi * i / n)
    spectra = np.fft.rfft(frames.astype(np.float64) * w, axis=1)[:, : n // 2]
    energies = (np.abs(spectra) ** 2) @ filter_bank(n // 2, filters, sampling, low, high, True).T
    logs = np.log(np.float64(np.finfo(np.float32).tiny) + energies)
    k = np.arange(filters)[:, None]
    g = np.arange(filters)[None, :]
    basis = np.cos(np.pi * k * (2 * g + 1) / (2 * filters))
    scale = np.full(filters, np.sqrt(2.0 / n))
    scale[0] /= np.sqrt(2.0)
    return (logs @ basis.T) * scale


def main():
    command, args, src, dst = sys.argv[1], sys.argv[2:-2], sys.argv[-2], sys.argv[-1]
    n = int(args[0])
    frames = np.fromfile(src, dtype=np.float32).reshape(-1, n) if n > 0 else None
    if command == "spectra":
        power = np.abs(np.fft.rfft(frames.astype(np.float64), axis=1)[:, : n // 2]) ** 2
        out = np.concatenate([half_complex(frames).ravel(), power.ravel()])
    elif command == "cosine":
        import scipy.fft  # only here: it doubles the start-up time

        x = frames.astype(np.float64)
        out = np.concatenate([scipy.fft.dct(x, type=2, norm="ortho", axis=1).ravel(),
                              scipy.fft.idct(x, type=2, norm="ortho", axis=1).ravel()])
    elif command == "bounds":
        out = np.array(boundaries(*map(int, args[:5])), dtype=np.float64)
    elif command == "mel":
        bins, filters, sampling, low, high = map(int, args[:5])
        out = frames.astype(np.float64) @ filter_bank(bins, filters, sampling, low, high, False).T
    elif command == "mfcc":
        filters, sampling, low, high = map(int, args[1:5])
        out = mfcc(frames, filters, sampling, low, high, args[5])
    elif command == "lpc":
        import scipy.linalg

        order = int(args[1]) - 1
        rows = []
        for x in frames.astype(np.float64):
            ac = np.array([np.dot(x[k:], x[: len(x) - k]) for k in range(order + 1)])
            ac[0] = ac[0] * 1.0001 + 1.0
            a = scipy.linalg.solve_toeplitz(ac[:order], -ac[1:]) if order else []
            rows.append(np.concatenate([[1.0], a]))
        out = np.array(rows)
    elif command in ("lfilter", "timefilter"):
        import scipy.signal

        b, a = ([float(v) for v in arg.split(",")] for arg in args[1:3])
        x = frames.astype(np.float64)
        out = (scipy.signal.lfilter(b, a, x.ravel()) if command == "lfilter"
               else scipy.signal.lfilter(b, a, x, axis=0))
    elif command == "resample":
        f = int(args[1])
        up = np.zeros((frames.shape[0], n * f))
        up[:, ::f] = frames
        out = np.concatenate([frames[:, ::f][:, : n // f].ravel(), up.ravel()])
    elif command == "firwin":
        import scipy.signal

        out = scipy.signal.firwin(n, float(args[1]), window="hamming")
    elif command == "median":
        back, ahead = int(args[1]), int(args[2])
        padded = np.concatenate([frames, np.repeat(frames[-1:], ahead, axis=0)])
        out = np.array([np.median(padded[max(0, c - back): c + ahead + 1], axis=0)
                        for c in range(frames.shape[0])])
    elif command == "cms":
        ahead, back = int(args[1]), int(args[2])
        padded = np.vstack([frames] + [frames[-1:]] * ahead).astype(np.float64)
        d = 0.99999
        mean_weight = np.mean(d ** np.arange(ahead + back + 1))
        rows = []
        for c in range(frames.shape[0]):
            f = np.arange(max(0, c - back + 1), c + ahead + 1)
            w = d ** (c + ahead - f)
            rows.append(padded[c] - (w @ padded[f]) / len(f) / mean_weight)
        out = np.array(rows)
    elif command == "gcms":
        counts = np.array([int(v) for v in args[1].split(",")], dtype=bool)
        counts[0] = True
        x = frames.astype(np.float64)
        rows = []
        for c in range(x.shape[0]):
            rows.append(x[c] - x[: c + 1][counts[: c + 1]].mean(axis=0))
        out = np.array(rows)
    elif command == "dtmf":
        rows_hz, cols_hz = [697, 770, 852, 941], [1209, 1336, 1477, 1633]
        sampling, gain = int(args[1]), float(args[2])
        keys = [tuple(map(int, k.split(":"))) for k in args[3].split(",")]
        out, since = [], 0
        for c, key in enumerate(keys):
            since = since if c and key == keys[c - 1] else 0
            t = (since + np.arange(n)) / sampling
            out.append(gain * (np.sin(2 * np.pi * rows_hz[key[0]] * t) + np.sin(2 * np.pi * cols_hz[key[1]] * t)))
            since += n
        out = np.concatenate(out)
    else:
        sys.exit("unknown command " + command)
    np.asarray(out, dtype=np.float64).tofile(dst)


if __name__ == "__main__":
    main()
