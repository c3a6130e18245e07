#!/usr/bin/python3
"""The demo's MFCC document (examples/mfcc.n) on a 60-second 16 kHz file, from
the runner's start to its exit, pinned to one core: the whole document path,
start-up, loading, the analysis and the printing of every frame through
Save to a file. The same document over one frame gives the start-up and
loading cost. Beside it, a vectorised numpy MFCC of the same frames on one
thread. Best and median of several runs each. Usage: mfcc_document.py BUILD_DIR"""
import os
import statistics
import subprocess
import sys
import tempfile

import numpy as np

from timing import blas, process_runs, runs_of, threadpool_limits

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
seconds, rate, length, advance, coefficients = 60, 16000, 512, 160, 20
frames = (seconds * rate - length) // advance + 1
runs = 5

with tempfile.TemporaryDirectory() as work:
    wav = os.path.join(work, "long.wav")
    subprocess.run(["sox", "-q", "-n", "-r", str(rate), "-b", "16", "-c", "1", wav, "synth", str(seconds),
                    "sine", "200-3200", "synth", str(seconds), "pinknoise", "mix", "vol", "0.4"], check=True)
    with open(os.path.join(root, "examples/mfcc.n")) as f:
        template = f.read()
    env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1",
               NORVANE_PATH=os.path.join(build, "lib/norvane/toolbox"))

    def runner(count):
        """Best wall and processor times of the document over count frames,
        and its output lines. On a loaded machine the processor time is the
        steadier figure."""
        name = "run%d" % count
        with open(os.path.join(work, name + ".frames"), "w") as f:
            f.write("<Vector<ObjectRef>" + " <int 0 >" * count + " > ")
        document = template.replace('value="chirp.wav"', 'value="long.wav"').replace(
            'value="chirp.frames"', 'value="%s.frames"' % name).replace(
            'value="/dev/stdout"', 'value="%s.out"' % name)
        with open(os.path.join(work, name + ".n"), "w") as f:
            f.write(document)
        wall, cpu = process_runs(["taskset", "-c", "0", os.path.join(build, "bin/qtvane"), name + ".n"], work, env,
                                 runs)
        with open(os.path.join(work, name + ".out")) as f:
            lines = sum(1 for _ in f)
        return wall, cpu, lines

    startup, startup_cpu, _ = runner(1)
    whole, whole_cpu, lines = runner(frames)
    assert lines == frames, "%d lines printed for %d frames" % (lines, frames)
    samples = np.fromfile(wav, dtype="<i2", offset=44).astype(np.float32)


def numpy_mfcc():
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
    return energies @ dct


with threadpool_limits(limits=1):
    numpy_wall, numpy_cpu = ([t / 1000 for t in times] for times in runs_of(numpy_mfcc, runs))


def line(what, wall, cpu):
    """Best and median of the runs."""
    best, median = min(cpu), statistics.median(cpu)
    print(f"{what}: processor time best {best:.3f} s, median {median:.3f} s ({seconds / best:.0f} and "
          f"{seconds / median:.0f} times faster than real time); wall best {min(wall):.3f} s, "
          f"median {statistics.median(wall):.3f} s")


print(f"{frames} frames of {length} samples ({seconds} s at {rate} Hz, hop {advance}), {runs} runs")
line("runner, one core, start to exit, printing every frame to a file", whole, whole_cpu)
line("  start-up and loading (the same document over one frame)", startup, startup_cpu)
# Runs of the two documents are not paired: the frames' share is told by
# the difference of the bests and of the medians.
frames_wall = [min(whole) - min(startup), statistics.median(whole) - statistics.median(startup)]
frames_cpu = [min(whole_cpu) - min(startup_cpu), statistics.median(whole_cpu) - statistics.median(startup_cpu)]
line("  the frames alone (the difference of bests, of medians)", frames_wall, frames_cpu)
print(f"  per frame: {frames_cpu[0] / frames * 1e6:.1f} us of processor time (bests), "
      f"{frames_cpu[1] / frames * 1e6:.1f} us (medians)")
line(f"numpy, vectorised, one thread ({blas()})", numpy_wall, numpy_cpu)
