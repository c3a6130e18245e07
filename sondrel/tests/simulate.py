"""Simulated recordings of an eight-microphone array, for the localisation
toolbox's tests, benchmarks and examples.

    import simulate
    mics = simulate.CUBOID                       # (8, 3) positions in cm
    speech = simulate.speech(48000)              # a speech-like signal
    x = simulate.record(mics, [simulate.Source(30, 10, speech)], 48000,
                        diffuse=30.0, sensor=10.0)
    simulate.write_wav("array.wav", x, 48000)    # 8 channels, 16-bit

Amplitudes are on the 16-bit integer scale the localisers' thresholds
assume. Each source is a point at a given azimuth and elevation (degrees;
azimuth from the x axis towards y, elevation up from the x-y plane) and
distance (cm); every microphone hears it delayed by its own distance over
the speed of sound (a fractional delay, applied in the frequency domain)
and attenuated by that distance relative to the array centre. Diffuse noise
is many independent white sources spread evenly over a far sphere; sensor
noise is independent per microphone.

Run as a program, it writes one such recording (see --help).
"""

import argparse
import functools
import os
import subprocess
import tempfile
import wave

import numpy as np
from scipy.io import wavfile
from scipy.signal import resample_poly

# Two 40 x 40 cm squares, 30 cm apart, the upper one turned by 45 degrees:
# no plane of symmetry, so up and down are told apart.
CUBOID = np.array(
    [[20, 20, 15], [-20, 20, 15], [-20, -20, 15], [20, -20, 15],
     [28.28, 0, -15], [0, 28.28, -15], [-28.28, 0, -15], [0, -28.28, -15]],
    dtype=float)

SPEED_OF_SOUND = 343.0  # m/s

SPEECH_TEXT = ("Norvane listens to the room and finds where every voice comes from, "
               "then follows each speaker while they walk around the array")


class Source:
    """A point source: azimuth and elevation in degrees, distance in cm."""

    def __init__(self, azimuth, elevation, signal, distance=200.0):
        self.azimuth = azimuth
        self.elevation = elevation
        self.signal = np.asarray(signal, dtype=float)
        self.distance = distance

    def direction(self):
        return unit(self.azimuth, self.elevation)

    def position(self):
        return self.distance * self.direction()


def unit(azimuth, elevation):
    """The unit vector of an azimuth and an elevation in degrees."""
    az, el = np.radians(azimuth), np.radians(elevation)
    return np.array([np.cos(el) * np.cos(az), np.cos(el) * np.sin(az), np.sin(el)])


def angle_between(a, b):
    """The angle in degrees between two vectors."""
    a, b = np.asarray(a, float), np.asarray(b, float)
    c = np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b))
    return float(np.degrees(np.arccos(np.clip(c, -1.0, 1.0))))


def white(samples, rms, seed=0):
    """White Gaussian noise of a given RMS level."""
    return np.random.default_rng(seed).normal(0.0, rms, samples)


def speech(rate, seconds=None, rms=3000.0, text=SPEECH_TEXT):
    """espeak-ng reading text, resampled to rate, without its pauses (the
    10 ms stretches quieter than 10 % of the peak), scaled to an RMS level
    and trimmed to seconds when given."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "speech.wav")
        subprocess.run(["espeak-ng", "-s", "190", "-g", "0", "-w", path, text], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        native, x = wavfile.read(path)
    x = x.astype(float)
    step = native // 100
    pieces = [x[i:i + step] for i in range(0, len(x), step)]
    x = np.concatenate([p for p in pieces if np.abs(p).max() > 0.1 * np.abs(x).max()])
    g = np.gcd(int(rate), int(native))
    x = resample_poly(x, int(rate) // g, int(native) // g)
    if seconds is not None:
        x = x[:int(seconds * rate)]
    return x * (rms / np.sqrt(np.mean(x ** 2)))


def _spread(mics, rate, speed, length, reach):
    """Transform size and bin frequencies for signals of length samples
    delayed by up to reach samples either way, without wrapping."""
    n = 1 << int(np.ceil(np.log2(length + reach)))
    return n, np.arange(n // 2 + 1) / n


def _heard(mics, spectrum, position, samples_per_cm, f):
    """The spectra at each microphone of a point source at position (cm):
    delayed relative to the array centre and attenuated by distance."""
    d = np.linalg.norm(position - mics, axis=1)
    centre = np.linalg.norm(position)
    delays = (d - centre) * samples_per_cm
    return (centre / d)[:, None] * spectrum[None, :] * np.exp(-2j * np.pi * np.outer(delays, f))


@functools.lru_cache(maxsize=4)
def _diffuse_spectra(mic_bytes, rate, speed, length, level, seed, points):
    mics = np.frombuffer(mic_bytes).reshape(-1, 3)
    samples_per_cm = rate / (100.0 * speed)
    n, f = _spread(mics, rate, speed, length, _reach(mics, samples_per_cm))
    rng = np.random.default_rng(seed)
    # A Fibonacci lattice spreads the points evenly over the sphere.
    k = np.arange(points) + 0.5
    z = 1.0 - 2.0 * k / points
    phi = np.pi * (1.0 + 5.0 ** 0.5) * k
    rho = np.sqrt(1.0 - z ** 2)
    total = np.zeros((len(mics), len(f)), dtype=complex)
    for x, y, zz in zip(rho * np.cos(phi), rho * np.sin(phi), z):
        noise = np.fft.rfft(rng.normal(0.0, level / np.sqrt(points), length), n)
        total += _heard(mics, noise, 1000.0 * np.array([x, y, zz]), samples_per_cm, f)
    total.setflags(write=False)
    return total


def _reach(mics, samples_per_cm):
    return int(np.ceil(2.0 * np.linalg.norm(mics, axis=1).max() * samples_per_cm)) + 1


def record(mics, sources, rate, diffuse=0.0, sensor=0.0, seed=0, speed=SPEED_OF_SOUND,
           length=None, diffuse_points=32):
    """What the array at mics (N x 3, cm) records of sources: an array of
    shape (samples, N). diffuse and sensor are the RMS levels of the diffuse
    field (as heard at the array centre) and of each microphone's own noise;
    the diffuse field depends only on the array, rate, length, level and
    seed, and is reused between recordings that share them. Delays are
    counted from the array centre, so a source's signal reaches the centre
    unchanged."""
    mics = np.asarray(mics, dtype=float)
    mics = mics - mics.mean(axis=0)
    if length is None:
        length = max(len(s.signal) for s in sources)
    samples_per_cm = rate / (100.0 * speed)
    n, f = _spread(mics, rate, speed, length, _reach(mics, samples_per_cm))
    spectra = np.zeros((len(mics), len(f)), dtype=complex)
    for s in sources:
        spectrum = np.fft.rfft(s.signal[:length], n)
        spectra += _heard(mics, spectrum, s.position(), samples_per_cm, f)
    if diffuse > 0.0:
        spectra += _diffuse_spectra(mics.tobytes(), rate, speed, length, diffuse, seed, diffuse_points)
    out = np.fft.irfft(spectra, n, axis=1)[:, :length].T
    if sensor > 0.0:
        out += np.random.default_rng(seed + 1).normal(0.0, sensor, out.shape)
    return out


def record_moving(mics, path, signal, rate, block=4096, speed=SPEED_OF_SOUND):
    """What the array at mics (N x 3, cm) records of signal sent from a
    moving point: path(t) gives its position (cm) at t seconds. The signal is
    cut into Hann-windowed blocks overlapping by half, each sent from where
    the source is at the block's middle, and the blocks are added up: an
    array of shape (samples, N)."""
    mics = np.asarray(mics, dtype=float)
    mics = mics - mics.mean(axis=0)
    signal = np.asarray(signal, dtype=float)
    samples_per_cm = rate / (100.0 * speed)
    hop = block // 2
    window = np.hanning(block + 1)[:block]
    reach = 2 * _reach(mics, samples_per_cm)
    n = block + reach
    f = np.arange(n // 2 + 1) / n
    out = np.zeros((len(signal) + n, len(mics)))
    for start in range(-hop, len(signal), hop):
        piece = np.zeros(block)
        lo, hi = max(start, 0), min(start + block, len(signal))
        piece[lo - start:hi - start] = signal[lo:hi]
        # Delays run either way: the block sits reach / 2 into the transform.
        spectrum = np.fft.rfft(np.roll(np.pad(piece * window, (0, n - block)), reach // 2), n)
        heard = np.fft.irfft(_heard(mics, spectrum, np.asarray(path((start + hop) / rate), float),
                                    samples_per_cm, f), n, axis=1).T
        at = start - reach // 2
        lo = max(at, 0)
        out[lo:at + n] += heard[lo - at:]
    return out[:len(signal)]


def as_int16(x):
    return np.clip(np.round(x), -32768, 32767).astype("<i2")


def write_wav(path, x, rate):
    """16-bit WAV of x (samples, channels)."""
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[1])
        w.setsampwidth(2)
        w.setframerate(int(rate))
        w.writeframes(as_int16(x).tobytes())


def main():
    p = argparse.ArgumentParser(description="Writes a simulated 8-channel recording as a 16-bit WAV file.")
    p.add_argument("output")
    p.add_argument("--rate", type=int, default=16000)
    p.add_argument("--seconds", type=float, default=1.0)
    p.add_argument("--source", nargs=2, type=float, action="append", metavar=("AZIMUTH", "ELEVATION"),
                   help="a speaking source, in degrees (repeatable)")
    p.add_argument("--diffuse", type=float, default=30.0)
    p.add_argument("--sensor", type=float, default=10.0)
    p.add_argument("--rms", type=float, default=3000.0, help="level of each voice on the 16-bit scale")
    p.add_argument("--stagger", type=float, default=0.0,
                   help="seconds further into the text that each next source starts, so that sources say different things")
    args = p.parse_args()
    # Without stagger every source says the same, scaled over what it says.
    voice = speech(args.rate, None if args.stagger else args.seconds, args.rms)
    length = int(args.seconds * args.rate)
    start = int(args.stagger * args.rate)
    sources = [Source(az, el, voice[i * start:i * start + length])
               for i, (az, el) in enumerate(args.source or [[30.0, 10.0]])]
    x = record(CUBOID, sources, args.rate, diffuse=args.diffuse, sensor=args.sensor,
               length=int(args.seconds * args.rate))
    write_wav(args.output, x, args.rate)


if __name__ == "__main__":
    main()
