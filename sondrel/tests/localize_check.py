"""Runs the example localisation document with the built runner on simulated
recordings of the eight-microphone array, and checks where LocalizeBeam's
first candidate points.

Usage: localize_check.py <qtvane> <toolbox folder> <example document> <scratch folder>

Twelve recordings, one source each, at 48 kHz with frames of 1024 samples per
channel: directions on both sides of the azimuth seam at +-180 degrees, high
and low elevations, speech and white noise, over diffuse and sensor noise.
All run as documents of one runner process, so their localisers plan their
transforms at the same time. On at least 90 % of each recording's analysis
frames the first candidate must lie within 5 degrees of the source. A
thirteenth recording of silence must give no candidates at all.
"""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulate  # noqa: E402

RATE = 48000
LENGTH = 1024
SECONDS = 1.5
DIRECTIONS = [  # azimuth, elevation (degrees)
    (179.0, 10.0), (-178.0, -20.0), (176.0, 45.0), (-175.0, 5.0),
    (30.0, 70.0), (-100.0, 62.0), (60.0, -45.0), (-45.0, -68.0),
    (0.0, 0.0), (90.0, 25.0), (-90.0, -10.0), (135.0, -30.0),
]


def write_document(template, output, values, types=None):
    """template with the document parameters in values set and the node
    types in types renamed, written as output + ".n"."""
    tree = ET.parse(template)
    for node in tree.getroot().iter("Node"):
        node.set("type", (types or {}).get(node.get("type"), node.get("type")))
    for p in tree.getroot().findall("Parameter"):
        if p.get("name") in values:
            p.set("value", values[p.get("name")])
    path = output + ".n"
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    return path


def document(template, audio, output):
    """The example document reading audio and printing to output."""
    return write_document(template, output, {"AUDIO": audio, "OUTPUT": output, "FRAME": str(8 * LENGTH),
                                             "ADVANCE": str(4 * LENGTH), "LENGTH": str(LENGTH), "RATE": str(RATE)})


def first_candidates(path):
    """The first candidate of each analysis frame, in frame order, and the
    number of frames printed."""
    text = open(path).read()
    frames = text.split("<Vector<ObjectRef>")[1:]
    firsts = []
    for f in frames:
        xs = re.findall(r"<x (\S+) (\S+) (\S+) >", f)
        if xs:
            firsts.append([float(v) for v in xs[0]])
    return firsts, len(frames)


def main():
    qtvane, toolboxes, template, scratch = sys.argv[1:5]
    os.makedirs(scratch, exist_ok=True)
    voice = simulate.speech(RATE, SECONDS)
    samples = int(SECONDS * RATE)
    docs, outputs = [], []
    for i, (az, el) in enumerate(DIRECTIONS):
        signal = voice if i % 2 == 0 else simulate.white(samples, 2000.0, seed=i)
        x = simulate.record(simulate.CUBOID, [simulate.Source(az, el, signal, distance=180.0)], RATE,
                            diffuse=30.0, sensor=10.0, length=samples)
        audio = os.path.join(scratch, f"source{i}.raw")
        simulate.as_int16(x).tofile(audio)
        outputs.append(os.path.join(scratch, f"source{i}.out"))
        docs.append(document(template, audio, outputs[-1]))
    silence = os.path.join(scratch, "silence.raw")
    np.zeros((RATE // 4, 8), dtype="<i2").tofile(silence)
    quiet = os.path.join(scratch, "silence.out")
    docs.append(document(template, silence, quiet))

    env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1", NORVANE_PATH=toolboxes)
    run = subprocess.run([qtvane] + docs, env=env, capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        print(run.stderr)
        print(f"qtvane exited with {run.returncode}")
        return 1

    failed = False
    for (az, el), out in zip(DIRECTIONS, outputs):
        firsts, frames = first_candidates(out)
        errors = [simulate.angle_between(c, simulate.unit(az, el)) for c in firsts]
        good = sum(e <= 5.0 for e in errors)
        share = good / len(errors) if errors else 0.0
        ok = share >= 0.9 and len(errors) == frames // 4
        failed |= not ok
        print(f"azimuth {az:7.1f} elevation {el:6.1f}: {good}/{len(errors)} analysis frames within 5 degrees "
              f"(median error {np.median(errors):.1f}){'' if ok else '  FAILED'}")
    firsts, frames = first_candidates(quiet)
    zeros = run.stderr.count("LocalizeBeam: got some zeros")
    quiet_ok = frames > 0 and not firsts and zeros >= frames
    failed |= not quiet_ok
    print(f"silence: {frames} frames, {len(firsts)} with candidates, {zeros} quiet-path messages"
          f"{'' if quiet_ok else '  FAILED'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
