"""Runs the example tracking document with the built runner on simulated
recordings of the eight-microphone array, and checks SourceTrack's ids.

Usage: track_check.py <qtvane> <toolbox folder> <examples folder> <scratch folder> [scenarios]

scenarios: some of moving, two, silence and space, joined by commas; all of
them when left out. Each call runs its scenarios in one runner process, so
that calls for different scenarios can run side by side.

Three recordings at 48 kHz, frames of 1024 samples per channel, speech over
diffuse and sensor noise, run as documents of one runner process:
- a talker walking around the array at 20 degrees a second for 30 s: one id,
  within 5 degrees RMS once confirmed;
- two talkers 90 degrees apart for 30 s: two ids, both still tracked at the
  end;
- a talker for 8 s, 2 s of noise only, then a talker elsewhere: the first id
  ends in the silence and the second talker gets a new one.
Output frame c of SourceTrack describes input frame c + 80.

The same documents with Localize3D and SourceTrack3D in place of the
direction nodes, on a talker at (0.5, 0.3, -1) m for 6 s: at least 80 % of the
analysis frames place the first candidate within 10 degrees and 25 % in
range, and the tracker gives it one id.
"""

import functools
import os
import re
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulate  # noqa: E402
from localize_check import first_candidates, write_document  # noqa: E402

RATE = 48000
LENGTH = 1024
HOP = LENGTH // 2
LOOKAHEAD = 80
DISTANCE = 180.0


def document(template, audio, output, in_space=False):
    values = {"AUDIO": audio, "OUTPUT": output, "FRAME": str(8 * LENGTH), "ADVANCE": str(8 * HOP),
              "LENGTH": str(LENGTH), "RATE": str(RATE), "LOOKAHEAD": str(LOOKAHEAD)}
    types = {"LocalizeBeam": "Localize3D", "SourceTrack": "SourceTrack3D"} if in_space else {}
    return write_document(template, output, values, types)


def candidates(path):
    """The first candidate of each analysis frame."""
    return [np.array(c) for c in first_candidates(path)[0]]


def tracked(path):
    """Per output frame, the (id, direction) of every tracked talker."""
    frames = []
    for f in open(path).read().split("<Vector<ObjectRef>")[1:]:
        records = re.findall(r"<x (\S+) (\S+) (\S+) >.*?<source_id (\S+) >", f, re.S)
        frames.append([(int(i), np.array([float(x), float(y), float(z)])) for x, y, z, i in records])
    return frames


def seconds(frame):
    """The middle of the input frame that output frame describes."""
    return ((frame + LOOKAHEAD) * HOP + LENGTH / 2) / RATE


@functools.lru_cache(maxsize=1)
def speech():
    return simulate.speech(RATE)


def voice(total, offset=0.0):
    """Speech tiled to total seconds, starting offset seconds in."""
    v = speech()
    start = int(offset * RATE) % len(v)
    return np.tile(np.roll(v, -start), int(total * RATE) // len(v) + 1)[:int(total * RATE)]


def record(sources, total):
    return simulate.record(simulate.CUBOID, sources, RATE, diffuse=30.0, sensor=10.0, length=int(total * RATE))


def moving():
    total = 30.0
    x = simulate.record_moving(simulate.CUBOID, lambda t: DISTANCE * simulate.unit(20.0 * t, 10.0), voice(total), RATE)
    x += record([simulate.Source(0, 0, np.zeros(int(total * RATE)))], total)

    def check(frames):
        ids = {i for f in frames for i, _ in f}
        errors = [simulate.angle_between(d, simulate.unit(20.0 * seconds(k), 10.0))
                  for k, f in enumerate(frames) for _, d in f]
        rms = float(np.sqrt(np.mean(np.square(errors)))) if errors else float("inf")
        return (len(ids) == 1 and rms <= 5.0 and len(errors) > 0.8 * len(frames),
                f"ids {sorted(ids)}, {len(errors)}/{len(frames)} frames tracked, RMS {rms:.2f} degrees")
    return x, check


def two():
    total = 30.0
    x = record([simulate.Source(0.0, 10.0, voice(total), DISTANCE),
                simulate.Source(90.0, 10.0, voice(total, 3.3), DISTANCE)], total)

    def check(frames):
        ids = {i for f in frames for i, _ in f}
        last = {i for i, _ in frames[-1]}
        return len(ids) == 2 and last == ids, f"ids {sorted(ids)}, at the end {sorted(last)}"
    return x, check


def silence():
    first, gap, second = 8.0, 2.0, 6.0
    n = int(RATE * (first + gap + second))
    a = np.zeros(n)
    b = np.zeros(n)
    a[:int(first * RATE)] = voice(first)
    b[int((first + gap) * RATE):] = voice(second, 2.0)
    x = record([simulate.Source(30.0, 10.0, a, DISTANCE), simulate.Source(-100.0, 10.0, b, DISTANCE)],
               first + gap + second)

    def check(frames):
        before = {i for k, f in enumerate(frames) if seconds(k) < first for i, _ in f}
        after = {i for k, f in enumerate(frames) if seconds(k) > first + gap for i, _ in f}
        ended = not any(i in before for k, f in enumerate(frames) if seconds(k) > first + gap for i, _ in f)
        return (len(before) == 1 and len(after) == 1 and ended,
                f"ids before the silence {sorted(before)}, after it {sorted(after)}")
    return x, check


SPOT = np.array([50.0, 30.0, -100.0])  # cm


def near(found, want):
    """Within 10 degrees in direction and 25 % in range (cm)."""
    return simulate.angle_between(found, want) <= 10.0 and abs(np.linalg.norm(found) / np.linalg.norm(want) - 1) <= 0.25


def placed():
    total = 6.0
    distance = float(np.linalg.norm(SPOT))
    az = float(np.degrees(np.arctan2(SPOT[1], SPOT[0])))
    el = float(np.degrees(np.arcsin(SPOT[2] / distance)))
    x = record([simulate.Source(az, el, voice(total), distance)], total)

    def check_candidates(firsts):
        good = sum(near(100.0 * c, SPOT) for c in firsts)
        return (len(firsts) > 0 and good >= 0.8 * len(firsts),
                f"{good}/{len(firsts)} analysis frames within 10 degrees and 25 % in range")

    def check_tracks(frames):
        ids = {i for f in frames for i, _ in f}
        return len(ids) == 1, f"ids {sorted(ids)}"
    return x, check_candidates, check_tracks


def main():
    qtvane, toolboxes, examples, scratch = sys.argv[1:5]
    wanted = sys.argv[5].split(",") if len(sys.argv) > 5 else ["moving", "two", "silence", "space"]
    os.makedirs(scratch, exist_ok=True)
    track = os.path.join(examples, "track.n")
    scenarios = [(name, make) for key, name, make in [("moving", "moving talker", moving), ("two", "two talkers", two),
                                                      ("silence", "silence between talkers", silence)]
                 if key in wanted]
    docs, outputs, checks, names = [], [], [], []

    def add(name, x, template, check, read, in_space=False):
        audio = os.path.join(scratch, f"run{len(docs)}.raw")
        simulate.as_int16(x).tofile(audio)
        outputs.append(os.path.join(scratch, f"run{len(docs)}.out"))
        docs.append(document(template, audio, outputs[-1], in_space))
        checks.append(lambda out: check(read(out)))
        names.append(name)

    for name, make in scenarios:
        x, check = make()
        add(name, x, track, check, tracked)
    if "space" in wanted:
        x, check_candidates, check_tracks = placed()
        add("talker in space, localised", x, os.path.join(examples, "localize.n"), check_candidates, candidates, True)
        add("talker in space, tracked", x, track, check_tracks, tracked, True)
    env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1", NORVANE_PATH=toolboxes)
    run = subprocess.run([qtvane] + docs, env=env, capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        print(run.stderr[-4000:])
        print(f"qtvane exited with {run.returncode}")
        return 1
    failed = False
    for name, out, check in zip(names, outputs, checks):
        ok, said = check(out)
        failed |= not ok
        print(f"{name}: {said}{'' if ok else '  FAILED'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
