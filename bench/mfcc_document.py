#!/usr/bin/python3
"""Real-time factor of the demo's MFCC document on a 60-second 16 kHz file,
beside a vectorised numpy MFCC of the same frames, timed in the same run.
Usage: mfcc_document.py BUILD_DIR"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
seconds, rate, length, advance, coefficients = 60, 16000, 512, 160, 20
frames = (seconds * rate - length) // advance + 1

with tempfile.TemporaryDirectory() as work:
    wav = os.path.join(work, "long.wav")
    subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-b", "16", "-c", "1", wav, "synth", str(seconds),
                    "sine", "200-3200", "synth", str(seconds), "pinknoise", "mix", "vol", "0.4"], check=True)
    with open(os.path.join(work, "long.frames"), "w") as f:
        f.write("<Vector<ObjectRef>" + " <int 0 >" * frames + " > ")
    with open(os.path.join(root, "examples/mfcc.n")) as f:
        document = f.read()
    document = document.replace('value="chirp.wav"', 'value="long.wav"').replace(
        'value="chirp.frames"', 'value="long.frames"').replace('value="/dev/stdout"', 'value="/dev/null"')
    with open(os.path.join(work, "long.n"), "w") as f:
        f.write(document)
    env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1",
               NORVANE_PATH=os.path.join(build, "lib/norvane/toolbox"))
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", "0", os.path.join(build, "bin/qtvane"), "long.n"], cwd=work, env=env,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runner = time.perf_counter() - start
    # The runner sleeps 100 ms before it builds a document; count that out.
    runner_net = runner - 0.1

    samples = np.fromfile(wav, dtype="<i2", offset=44).astype(np.float32)

start = time.perf_counter()
index = np.arange(length)[None, :] + advance * np.arange(frames)[:, None]
x = samples[index] * np.hamming(length + 1)[:-1].astype(np.float32)
power = np.abs(np.fft.rfft(x, axis=1)) ** 2
mel = lambda f: 2595 * np.log10(1 + f / 700)
edges = 700 * (10 ** (np.linspace(mel(0), mel(rate / 2), coefficients + 2) / 2595) - 1)
bins = np.floor((length + 1) * edges / rate).astype(int)
bank = np.zeros((coefficients, length // 2 + 1), dtype=np.float32)
for m in range(1, coefficients + 1):
    bank[m - 1, bins[m - 1]:bins[m]] = np.linspace(0, 1, bins[m] - bins[m - 1], endpoint=False)
    bank[m - 1, bins[m]:bins[m + 1]] = np.linspace(1, 0, bins[m + 1] - bins[m], endpoint=False)
energies = np.log(np.maximum(power @ bank.T, 1e-10))
n = np.arange(coefficients)
dct = np.cos(np.pi / coefficients * (n[:, None] + 0.5) * n[None, :])
cepstra = energies @ dct
numpy_time = time.perf_counter() - start

print(f"{frames} frames of {length} samples ({seconds} s at {rate} Hz, hop {advance})")
print(f"runner, one core: {runner:.3f} s with start-up, {runner_net:.3f} s without its 100 ms wait: "
      f"{seconds / runner_net:.0f} times faster than real time")
print(f"numpy (vectorised, single precision where numpy allows): {numpy_time:.3f} s: "
      f"{seconds / numpy_time:.0f} times faster than real time")
