#!/usr/bin/python3
"""Loading and running documents far larger than the examples: a chain of N
nodes in one network, and N sub-networks each using the next. Each document
is run once by qtvane (one frame: loading, building, pulling and ending) and
timed from start to exit; a chain deeper than the runner accepts must be
refused with a message, never crash. Usage: deep_documents.py BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1",
           NORVANE_PATH=os.path.join(build, "testing/toolbox"))

HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<Document version="1" connectionPort="0">\n'


def chain(n):
    """TestCount, then n - 1 TestPace nodes one after another."""
    lines = [HEAD, '  <Network name="MAIN" type="plain">\n', '    <Node name="n0" type="TestCount" />\n']
    lines += [f'    <Node name="n{i}" type="TestPace" />\n' for i in range(1, n)]
    lines += [f'    <Link id="{i}" from="n{i - 1}" output="OUTPUT" to="n{i}" input="INPUT" />\n' for i in range(1, n)]
    lines += [f'    <NetTerminal kind="output" node="n{n - 1}" terminal="OUTPUT" name="OUT" />\n', "  </Network>\n"]
    return "".join(lines + ["</Document>\n"])


def nested(n):
    """MAIN uses s0, s0 uses s1, ... s(n-1) holds a TestCount; users come
    before the networks they use."""
    lines = [HEAD]
    for i in range(-1, n):
        name = "MAIN" if i < 0 else f"s{i}"
        inner = f"s{i + 1}" if i + 1 < n else "TestCount"
        terminal = "OUT" if i + 1 < n else "OUTPUT"
        lines += [f'  <Network name="{name}" type="plain">\n', f'    <Node name="inner" type="{inner}" />\n',
                  f'    <NetTerminal kind="output" node="inner" terminal="{terminal}" name="OUT" />\n',
                  "  </Network>\n"]
    return "".join(lines + ["</Document>\n"])


def run(text):
    with tempfile.NamedTemporaryFile("w", suffix=".n", delete=False) as f:
        f.write(text)
    start = time.perf_counter()
    done = subprocess.run([os.path.join(build, "bin/qtvane"), f.name], env=env, capture_output=True, text=True,
                          timeout=600)
    elapsed = time.perf_counter() - start
    os.unlink(f.name)
    refusal = next((line for line in done.stderr.splitlines() if "at most" in line), "")
    return elapsed, done.returncode, done.stdout.strip(), refusal


failed = False
print("| document | size | run, start to exit | exit status | output or refusal |")
print("|---|---|---|---|---|")
for kind, make, sizes in (("chain", chain, (5000, 10000, 20000, 40000, 80000, 120000)),
                          ("nested sub-networks", nested, (1000, 3000, 10000))):
    for n in sizes:
        elapsed, status, out, refusal = run(make(n))
        # A crash is a negative status (the signal); a refusal names the limit.
        failed |= status < 0 or (status != 0 and not refusal)
        print(f"| {kind} | {n} | {elapsed:.2f} s | {status} | {out or refusal} |")
sys.exit(1 if failed else 0)
