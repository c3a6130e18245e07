#!/usr/bin/python3
"""Load on the runner's probe server.

probe_load.py BUILD_DIR [clients] [rate] [seconds]
    Many clients watch one link of a document that produces values at a set
    rate; one more client stops reading. Every reading client must get every
    value, in order; the runner's memory must stay bounded.
probe_load.py BUILD_DIR crowd [clients] [frames]
    One client reads every value of a document that runs as fast as it can
    (frames of it), alone and beside clients that subscribe and never read;
    then of a paced document, alone and beside clients that connect and stay
    idle. Shows the rate the reader sees, the runner's memory and processor
    time; the crowd must cost less than 100 MiB and keep at least half the
    rate.
probe_load.py BUILD_DIR flood [clients] [seconds]
    Clients send request lines that no command matches as fast as loopback
    takes them, for that long, while one more client asks for the link list
    again and again; every list must be answered and the runner's memory
    must grow by less than 100 MiB. With the 63 flooders of the default, the
    document serves as many clients as it takes."""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"


def document(frames, micros):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
  <Network name="MAIN" type="plain">
    <Node name="loop" type="counting" />
    <NetTerminal kind="output" node="loop" terminal="LAST" name="LAST" />
  </Network>
  <Network name="counting" type="iterator">
    <Node name="count" type="TestCount" />
    <Node name="pace" type="TestPace"><Parameter name="MICROS" type="int" value="{micros}" /></Node>
    <Node name="below" type="TestBelow"><Parameter name="LIMIT" type="int" value="{frames}" /></Node>
    <Link id="1" from="count" output="OUTPUT" to="pace" input="INPUT" />
    <Link id="2" from="count" output="OUTPUT" to="below" input="INPUT" />
    <NetTerminal kind="output" node="pace" terminal="OUTPUT" name="LAST" />
    <NetTerminal kind="condition" node="below" terminal="OUTPUT" name="GO" />
  </Network>
</Document>
"""


class Runner:
    """qtvane running one document, until its probe server's port is known."""

    def __init__(self, text):
        env = dict(os.environ, NORVANE_ANNOUNCE_ADDRESS="127.0.0.1",
                   NORVANE_PATH=os.path.join(build, "testing/toolbox"))
        with tempfile.NamedTemporaryFile("w", suffix=".n", delete=False) as f:
            f.write(text)
        self.path = f.name
        self.process = subprocess.Popen([os.path.join(build, "bin/qtvane"), f.name], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.port = None
        while self.port is None:
            m = re.search(rb"NorvaneTCPServer starting on port : (\d+)", self.process.stderr.readline())
            if m:
                self.port = int(m.group(1))
        threading.Thread(target=lambda: self.process.stderr.read(), daemon=True).start()

    def status(self, key):
        """A field of /proc/<pid>/status in KiB, or 0 once the runner ended."""
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith(key):
                        return int(line.split()[1])
        except FileNotFoundError:
            pass
        return 0

    def cpu_seconds(self):
        try:
            with open(f"/proc/{self.process.pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except FileNotFoundError:
            return 0.0

    def watch(self):
        """Polls until the runner ends: its peak resident memory (KiB) and
        its processor time just before it ended."""
        peak, cpu = 0, 0.0
        while self.process.poll() is None:
            peak = max(peak, self.status("VmRSS"))
            cpu = max(cpu, self.cpu_seconds())
            time.sleep(0.05)
        return peak, cpu

    def finish(self):
        out = self.process.stdout.read().decode()
        os.unlink(self.path)
        return out.strip()


def ask(sock, text):
    sock.sendall(text)
    data = b""
    while not data.endswith(b"\n"):
        data += sock.recv(1)
    return data


def values_of(sock, results, index):
    data = bytearray()
    times = []
    while True:
        chunk = sock.recv(1 << 16)
        if not chunk:
            break
        times.append(time.monotonic())
        data += chunk
    values = [int(line.split()[1]) for line in data.decode().splitlines() if line.startswith("<int")]
    ordered = all(b == a + 1 for a, b in zip(values, values[1:]))
    span = times[-1] - times[0] if len(times) > 1 else 0.0
    results[index] = (len(values), values[0] if values else None, ordered, span)


def readers(clients, rate, seconds):
    frames = rate * seconds
    runner = Runner(document(frames, 1000000 // rate))
    socks = []
    for i in range(clients + 1):
        s = socket.create_connection(("127.0.0.1", runner.port))
        while ask(s, b"list\n") == b"size: 0\n":
            time.sleep(0.01)
        socks.append(s)
    results = [None] * clients
    threads = []
    for i, s in enumerate(socks[:clients]):
        s.sendall(b"connect 1\n")
        t = threading.Thread(target=values_of, args=(s, results, i))
        t.start()
        threads.append(t)
    stalled = socks[clients]
    stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    stalled.sendall(b"connect 1\n")
    start = time.time()
    peak, _ = runner.watch()
    elapsed = time.time() - start
    for t in threads:
        t.join()
    out = runner.finish()
    complete = sum(1 for r in results if r and r[2] and r[1] is not None and r[1] + r[0] == frames)
    print(f"clients: {clients}, rate: {rate}/s, frames: {frames}, run: {elapsed:.1f} s")
    print(f"clients with every value from their first on, in order: {complete}/{clients}")
    print(f"values per client (min/max): {min(r[0] for r in results)}/{max(r[0] for r in results)}")
    print(f"runner peak RSS: {peak / 1024:.1f} MiB; output: {out}")
    return complete == clients


def crowd_run(frames, micros, crowd, subscribe):
    """One reading client, and crowd more that subscribe and never read (or
    stay idle); the reader's rate, the runner's memory growth and processor
    time, and how many of the crowd the runner turned away."""
    runner = Runner(document(frames, micros))
    reader = socket.create_connection(("127.0.0.1", runner.port))
    base = runner.status("VmRSS")
    others, busy = [], 0
    for _ in range(crowd):
        s = socket.create_connection(("127.0.0.1", runner.port))
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        if subscribe:
            s.sendall(b"connect 1\n")
        others.append(s)
    results = [None]
    assert ask(reader, b"connect 1\n") == b"connect ok 1\n"
    thread = threading.Thread(target=values_of, args=(reader, results, 0))
    thread.start()
    peak, cpu = runner.watch()
    thread.join()
    err = runner.finish()
    count, _, ordered, span = results[0]
    # Those over the limit were told so at once.
    for s in others:
        s.setblocking(False)
        try:
            busy += s.recv(64).startswith(b"busy")
        except (BlockingIOError, ConnectionResetError):
            pass
        s.close()
    return count / span if span else 0.0, (peak - base) / 1024, cpu, busy, ordered


def crowd(clients, frames):
    print(f"{clients} clients beside one that reads every value")
    print("| document | beside the reader | values per second | runner memory growth | runner processor time "
          "| turned away |")
    print("|---|---|---|---|---|---|")
    good = True
    # Subscribers that never read, beside a document as fast as it goes; idle
    # clients beside one that makes 10,000 values a second for 10 s.
    for name, subscribe, count, micros in (("subscribers that never read", True, frames, 0),
                                           ("idle clients", False, 100000, 100)):
        kind = "unpaced" if micros == 0 else f"{1000000 // micros:,} values/s"
        alone, grown, cpu, _, _ = crowd_run(count, micros, 0, False)
        print(f"| {count:,} frames, {kind} | nothing | {alone:,.0f} | {grown:.1f} MiB | {cpu:.2f} s | |")
        rate, grown, cpu, busy, ordered = crowd_run(count, micros, clients, subscribe)
        print(f"| | {clients} {name} | {rate:,.0f} | {grown:.1f} MiB | {cpu:.2f} s | {busy} |")
        good &= ordered and grown < 100 and rate >= alone / 2
    return good

def flood(clients, seconds):
    """Peak memory growth of a runner that flooders send garbage lines to, and
    how the one client beside them is served."""
    runner = Runner(document(1000000, 1000))
    base = runner.status("VmRSS")
    stop = time.monotonic() + seconds
    sent = [0] * clients

    def flooder(index):
        junk = b"no command in this line at all\n" * 4096
        with socket.create_connection(("127.0.0.1", runner.port)) as s:
            s.settimeout(1)
            while time.monotonic() < stop:
                try:
                    sent[index] += s.send(junk)
                except socket.timeout:
                    pass
                except OSError:
                    return

    # Connected first, so that the flooders do not take its place.
    asker = socket.create_connection(("127.0.0.1", runner.port))
    asker.settimeout(10)
    threads = [threading.Thread(target=flooder, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    peak, answered, asked, slowest = 0, 0, 0, 0.0
    while time.monotonic() < stop:
        start = time.monotonic()
        asked += 1
        try:
            size = ask(asker, b"list\n")
            for _ in range(int(size.split()[1])):
                ask(asker, b"")
            answered += 1
        except (OSError, ValueError, IndexError):
            pass
        slowest = max(slowest, time.monotonic() - start)
        peak = max(peak, runner.status("VmRSS"))
        time.sleep(0.1)
    for t in threads:
        t.join()
    asker.close()
    runner.process.terminate()
    runner.process.wait()
    runner.finish()
    grown = (peak - base) / 1024
    print(f"{clients} clients sending garbage lines for {seconds} s: {sum(sent) / 2**20 / seconds:,.0f} MiB/s taken")
    print(f"runner memory growth at its peak: {grown:.1f} MiB")
    print(f"lists answered beside them: {answered}/{asked}, the slowest in {slowest * 1000:.0f} ms")
    return answered == asked and grown < 100


if len(sys.argv) > 2 and sys.argv[2] == "flood":
    ok = flood(int(sys.argv[3]) if len(sys.argv) > 3 else 63, int(sys.argv[4]) if len(sys.argv) > 4 else 20)
elif len(sys.argv) > 2 and sys.argv[2] == "crowd":
    ok = crowd(int(sys.argv[3]) if len(sys.argv) > 3 else 200, int(sys.argv[4]) if len(sys.argv) > 4 else 5000000)
else:
    ok = readers(int(sys.argv[2]) if len(sys.argv) > 2 else 50, int(sys.argv[3]) if len(sys.argv) > 3 else 10000,
                 int(sys.argv[4]) if len(sys.argv) > 4 else 10)
sys.exit(0 if ok else 1)
