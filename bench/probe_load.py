#!/usr/bin/python3
"""Load on the runner's probe server: many clients watch one link of a
document that produces values at a set rate; one more client stops reading.
Every reading client must get every value, in order; the runner's memory
must stay bounded. Usage: probe_load.py BUILD_DIR [clients] [rate] [seconds]"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
clients = int(sys.argv[2]) if len(sys.argv) > 2 else 50
rate = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 10
frames = rate * seconds

document = f"""<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
  <Network name="MAIN" type="plain">
    <Node name="loop" type="counting" />
    <NetTerminal kind="output" node="loop" terminal="LAST" name="LAST" />
  </Network>
  <Network name="counting" type="iterator">
    <Node name="count" type="TestCount" />
    <Node name="pace" type="TestPace"><Parameter name="MICROS" type="int" value="{1000000 // rate}" /></Node>
    <Node name="below" type="TestBelow"><Parameter name="LIMIT" type="int" value="{frames}" /></Node>
    <Link id="1" from="count" output="OUTPUT" to="pace" input="INPUT" />
    <Link id="2" from="count" output="OUTPUT" to="below" input="INPUT" />
    <NetTerminal kind="output" node="pace" terminal="OUTPUT" name="LAST" />
    <NetTerminal kind="condition" node="below" terminal="OUTPUT" name="GO" />
  </Network>
</Document>
"""

env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1",
           NORVANE_PATH=os.path.join(build, "qtvane/tests/toolbox"))
with tempfile.NamedTemporaryFile("w", suffix=".n", delete=False) as f:
    f.write(document)
runner = subprocess.Popen([os.path.join(build, "bin/qtvane"), f.name], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)

port = None
err = b""
while port is None:
    line = runner.stderr.readline()
    err += line
    m = re.search(rb"NorvaneTCPServer starting on port : (\d+)", line)
    if m:
        port = int(m.group(1))
threading.Thread(target=lambda: runner.stderr.read(), daemon=True).start()


def ask(sock, text):
    sock.sendall(text)
    data = b""
    while not data.endswith(b"\n"):
        data += sock.recv(1)
    return data


results = [None] * clients


def reader(index, sock):
    data = bytearray()
    while True:
        chunk = sock.recv(1 << 16)
        if not chunk:
            break
        data += chunk
    values = [int(line.split()[1]) for line in data.decode().splitlines() if line.startswith("<int")]
    ordered = all(b == a + 1 for a, b in zip(values, values[1:]))
    results[index] = (len(values), values[0] if values else None, ordered)


socks = []
for i in range(clients + 1):
    s = socket.create_connection(("127.0.0.1", port))
    while ask(s, b"list\n") == b"size: 0\n":
        time.sleep(0.01)
    # skip the list entries
    socks.append(s)
for s in socks:
    s.settimeout(None)

threads = []
for i, s in enumerate(socks[:clients]):
    s.sendall(b"connect 1\n")
    t = threading.Thread(target=reader, args=(i, s))
    t.start()
    threads.append(t)
stalled = socks[clients]
stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
stalled.sendall(b"connect 1\n")

peak = 0
start = time.time()
while runner.poll() is None:
    try:
        with open(f"/proc/{runner.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS"):
                    peak = max(peak, int(line.split()[1]))
    except FileNotFoundError:
        break
    time.sleep(0.1)
elapsed = time.time() - start
for t in threads:
    t.join()
out = runner.stdout.read().decode()
os.unlink(f.name)

complete = sum(1 for r in results if r and r[2] and r[1] is not None and r[1] + r[0] == frames)
print(f"clients: {clients}, rate: {rate}/s, frames: {frames}, run: {elapsed:.1f} s")
print(f"clients with every value from their first on, in order: {complete}/{clients}")
print(f"values per client (min/max): {min(r[0] for r in results)}/{max(r[0] for r in results)}")
print(f"runner peak RSS: {peak / 1024:.1f} MiB; output: {out.strip()}")
sys.exit(0 if complete == clients else 1)
