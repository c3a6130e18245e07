"""Loopback peers for the TCP toolbox's tests, written from the packet layout
with struct, independently of the toolbox's own code. Only 127.0.0.1 is used.

  pack OUT HEADER_SIZE PLANES TYPE DIMS STRIDES TIME DATAHEX [DATA_SIZE]
      writes one matrix packet to OUT: DIMS and STRIDES comma-separated (the
      dimension count is the number of DIMS), HEADER_SIZE bytes of matrix
      header (zeros past the fields, left out when it claims over 64 KiB), DATA_SIZE (default: the data's length)
      in the header, then the data.
  serve OUT SECONDS
      listens on a free port, prints it, takes one connection and writes
      everything received until the peer closes (at most SECONDS) to OUT.
  send PORT FILE STEP GAP STALL
      connects, sends FILE in pieces of STEP bytes GAP seconds apart, waits
      STALL seconds and closes.
  hold SECONDS
      listens on a free port, prints it, and for SECONDS takes every
      connection and never reads from any.
  flood PORT N
      opens N connections at once, writes junk on each, holds them for a
      second, prints how many the other side has closed by then, and closes
      them.
"""
import socket
import struct
import sys
import time

HOST = "127.0.0.1"


def ints(text):
    return [int(v) for v in text.split(",") if v]


def pack(out, header_size, planes, type_, dims, strides, time_, data_hex, data_size=None):
    data = bytes.fromhex(data_hex)
    dims, strides = ints(dims), ints(strides)
    if data_size is None:
        data_size = len(data)
    pad = lambda v: v + [0] * (32 - len(v))
    header = b"XTMJ" + struct.pack(">iiii", 288, planes, type_, len(dims))
    header += struct.pack(">32i", *pad(dims)) + struct.pack(">32i", *pad(strides))
    header += struct.pack(">id", data_size, time_)
    if header_size <= 65536:
        header += bytes(max(header_size - 288, 0))
    with open(out, "wb") as f:
        f.write(b"JMTX" + struct.pack("<i", header_size) + header + data)


def serve(out, seconds):
    server = socket.socket()
    server.bind((HOST, 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    server.settimeout(seconds)
    conn, _ = server.accept()
    conn.settimeout(seconds)
    received = bytearray()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        chunk = conn.recv(65536)
        if not chunk:
            break
        received += chunk
    with open(out, "wb") as f:
        f.write(received)


def send(port, path, step, gap, stall):
    with open(path, "rb") as f:
        data = f.read()
    conn = socket.create_connection((HOST, port), timeout=10)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for at in range(0, len(data), step):
        conn.sendall(data[at:at + step])
        time.sleep(gap)
    time.sleep(stall)
    conn.close()


def hold(seconds):
    server = socket.socket()
    server.bind((HOST, 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    held = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        server.settimeout(max(deadline - time.monotonic(), 0.01))
        try:
            conn, _ = server.accept()
        except socket.timeout:
            break
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        held.append(conn)


def flood(port, n):
    conns = []
    for _ in range(n):
        try:
            c = socket.create_connection((HOST, port), timeout=5)
            c.sendall(b"junk" * 16)
            conns.append(c)
        except OSError:
            pass
    time.sleep(1)
    closed = 0
    for c in conns:
        c.setblocking(False)
        try:
            closed += c.recv(1) == b""
        except BlockingIOError:
            pass
        except ConnectionResetError:
            closed += 1
        c.close()
    print(closed, flush=True)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "pack":
        pack(args[0], int(args[1]), int(args[2]), int(args[3]), args[4], args[5], float(args[6]), args[7],
             int(args[8]) if len(args) > 8 else None)
    elif command == "serve":
        serve(args[0], float(args[1]))
    elif command == "send":
        send(int(args[0]), args[1], int(args[2]), float(args[3]), float(args[4]))
    elif command == "hold":
        hold(float(args[0]))
    elif command == "flood":
        flood(int(args[0]), int(args[1]))
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
