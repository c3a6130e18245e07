"""Two talkers 90 degrees apart for the separation's tests: the recording
of the eight-microphone array, and the signal-to-interference ratios of
separated signals.

    separate_check.py document <qtvane> <toolbox folder> <examples folder> <scratch folder>
        runs examples/separate.n with the built runner on such a recording
        at 48 kHz (frames of 1024 samples per channel), its SaveWav recorder
        writing to the scratch folder, and prints per talker the SIR (dB) of
        microphone 0 and of the recorded file that holds it best, over the
        file's samples from its second second on; FAILED when a talker has
        no file at least 6 dB better than microphone 0.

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

import glob
import os
import re
import subprocess
import sys
import wave
import xml.etree.ElementTree as ET

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulate  # noqa: E402

RATE = 16000
SECONDS = 4.0
DISTANCE = 180.0
TALKERS = [(0.0, 10.0), (90.0, 10.0)]  # azimuth, elevation (degrees)
TAPS = 48


def voices(samples, rate=RATE, rms=3000.0):
    """Two different stretches of speech, each samples long."""
    v = simulate.speech(rate, rms=rms)
    v = np.tile(v, samples // len(v) + 2)
    offset = len(v) // 3 + int(1.7 * rate)
    return v[:samples], v[offset:offset + samples]


def talkers(rate, seconds, rms=3000.0):
    """The two talkers' signals and what the array records of them, over
    diffuse and sensor noise."""
    samples = int(seconds * rate)
    signals = voices(samples, rate, rms)
    sources = [simulate.Source(az, el, s, DISTANCE) for (az, el), s in zip(TALKERS, signals)]
    return signals, simulate.record(simulate.CUBOID, sources, rate, diffuse=30.0, sensor=10.0, length=samples)


def record(folder):
    signals, x = talkers(RATE, SECONDS)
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
    a = np.concatenate(blocks, axis=1)
    h = np.linalg.solve(a.T @ a, a.T @ y)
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


DOC_RATE = 48000
DOC_LENGTH = 1024
DOC_SECONDS = 4.0
# SeparGSS's outputs are about 3 times its input and SaveWav triples them
# again: a quiet talker keeps the files clear of clipping.
DOC_RMS = 400.0


def recorded_document(template, audio, tracked, basename):
    """The example separation document on audio, its talkers printed to
    tracked and recorded to basename<id>.wav, written beside tracked."""
    tree = ET.parse(template)
    root = tree.getroot()
    values = {"AUDIO": audio, "OUTPUT": tracked, "BASENAME": basename, "FRAME": str(8 * DOC_LENGTH),
              "ADVANCE": str(4 * DOC_LENGTH), "LENGTH": str(DOC_LENGTH), "RATE": str(DOC_RATE)}
    for p in root.findall("Parameter"):
        if p.get("name") in values:
            p.set("value", values[p.get("name")])
    path = tracked + ".n"
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    return path


def loc_delay(document):
    """The frames by which the document's separated spectra lag its tracked
    talkers."""
    for p in ET.parse(document).getroot().findall("Parameter"):
        if p.get("name") == "LOC_DELAY":
            return int(p.get("value"))
    return 0


def first_frames(tracked):
    """The first frame in which each talker id is tracked."""
    first = {}
    for k, f in enumerate(open(tracked).read().split("<Vector<ObjectRef>")[1:]):
        for i in re.findall(r"<source_id (\S+) >", f):
            first.setdefault(int(i), k)
    return first


def document(qtvane, toolboxes, examples, scratch):
    os.makedirs(scratch, exist_ok=True)
    signals, x = talkers(DOC_RATE, DOC_SECONDS, DOC_RMS)
    audio = os.path.join(scratch, "talkers.raw")
    simulate.as_int16(x).tofile(audio)
    tracked = os.path.join(scratch, "tracked.txt")
    doc = recorded_document(os.path.join(examples, "separate.n"), audio, tracked, os.path.join(scratch, "talker_"))
    env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1", NORVANE_PATH=toolboxes)
    run = subprocess.run([qtvane, doc], env=env, capture_output=True, text=True, timeout=300, cwd=scratch)
    if run.returncode != 0:
        print(run.stderr[-4000:])
        print(f"qtvane exited with {run.returncode}  FAILED")
        return 1
    first = first_frames(tracked)
    hop = DOC_LENGTH // 2
    start = DOC_RATE // 3  # the second second of a file, at 16 kHz
    best = [None] * len(TALKERS)
    for path in sorted(glob.glob(os.path.join(scratch, "talker_*.wav"))):
        ident = int(re.search(r"talker_(-?\d+)\.wav$", path).group(1))
        with wave.open(path) as w:
            y = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float)
        if len(y) < 2 * start:
            continue
        # The file's sample j is input sample s0 + 3 j: its first frame, no
        # earlier than LOC_DELAY, separates the spectra LOC_DELAY frames before.
        delay = loc_delay(doc)
        s0 = (max(first[ident], delay) - delay) * hop
        refs = [s[s0::3] for s in signals]
        mic0 = x[s0::3, 0]
        for t in range(len(TALKERS)):
            got = sir(y, refs, t, start)
            if best[t] is None or got > best[t][1]:
                best[t] = (ident, got, sir(mic0, refs, t, start))
    failed = False
    for t, b in enumerate(best):
        if b is None:
            print(f"talker {t}: no recording  FAILED")
            failed = True
            continue
        ok = b[1] - b[2] >= 6.0
        failed |= not ok
        print(f"talker {t}: microphone 0 {b[2]:.2f} dB, separated (id {b[0]}) {b[1]:.2f} dB{'' if ok else '  FAILED'}")
    return 1 if failed else 0


def main():
    if sys.argv[1] == "record":
        record(sys.argv[2])
    elif sys.argv[1] == "document":
        return document(*sys.argv[2:6])
    else:
        measure(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
