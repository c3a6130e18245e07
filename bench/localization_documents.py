#!/usr/bin/python3
"""The bundled localisation, tracking and separation documents
(examples/localize.n, track.n, separate.n) from the runner's start to its
exit, pinned to one core: on their whole recordings, and on the first frame
of them alone. A document of one constant gives the cost of starting the
runner and loading the toolboxes; the first frame's cost is what the
one-frame run takes beyond it (building the network, planning the
transforms, the first frame). Best and median of several runs; processor
time is the steadier figure on a loaded machine.
Usage: localization_documents.py BUILD_DIR [CORE]"""
import os
import re
import shutil
import statistics
import sys
import tempfile

from timing import process_runs

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
core = sys.argv[2] if len(sys.argv) > 2 else "0"
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
examples = os.path.join(root, "examples")
runs = 7
channels = 8
documents = ["localize.n", "track.n", "separate.n"]
loading_only = ('<Document version="1"><Network name="MAIN" type="plain">'
                '<Node name="one" type="Constant"><Parameter name="VALUE" type="int" value="1"/></Node>'
                '<NetTerminal kind="output" node="one" terminal="VALUE" name="ONE"/></Network></Document>')
env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1", NORVANE_PATH=os.path.join(build, "lib/norvane/toolbox"))


def timed(document, work):
    """Wall and processor times (s) of runs of the runner on document."""
    return process_runs(["taskset", "-c", core, os.path.join(build, "bin/qtvane"), document], work, env, runs)


def parameter(text, name):
    """The value of the document's parameter name."""
    return re.search(r'<Parameter name="%s" type="\w+" value="([^"]*)"' % name, text).group(1)


def spread(values):
    return "best %.3f s, median %.3f s" % (min(values), statistics.median(values))


with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "loading.n"), "w") as f:
        f.write(loading_only)
    base_wall, base_cpu = timed("loading.n", work)
    print(f"runner pinned to core {core}, {runs} runs each")
    print(f"start-up and loading the toolboxes: processor time {spread(base_cpu)}; wall {spread(base_wall)}")
    for name in documents:
        with open(os.path.join(examples, name)) as f:
            text = f.read()
        recording = parameter(text, "AUDIO")
        frame_bytes = 2 * int(parameter(text, "FRAME"))  # 16-bit samples, every channel
        seconds = os.path.getsize(os.path.join(examples, recording)) / (2 * channels * int(parameter(text, "RATE")))
        shutil.copy(os.path.join(examples, recording), work)
        with open(os.path.join(examples, recording), "rb") as f:
            first = f.read(frame_bytes)
        with open(os.path.join(work, "first_" + recording), "wb") as f:
            f.write(first)
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
        with open(os.path.join(work, "first_" + name), "w") as f:
            f.write(text.replace('value="%s"' % recording, 'value="first_%s"' % recording))
        one_wall, one_cpu = timed("first_" + name, work)
        whole_wall, whole_cpu = timed(name, work)
        print(f"{name} ({seconds:.2f} s of audio):")
        print(f"  first frame beyond loading: processor time best {min(one_cpu) - min(base_cpu):.3f} s, "
              f"median {statistics.median(one_cpu) - statistics.median(base_cpu):.3f} s")
        print(f"  whole run: processor time {spread(whole_cpu)} "
              f"({seconds / min(whole_cpu):.1f} and {seconds / statistics.median(whole_cpu):.1f} times real time); "
              f"wall {spread(whole_wall)} ({seconds / min(whole_wall):.1f} and "
              f"{seconds / statistics.median(whole_wall):.1f} times)")
