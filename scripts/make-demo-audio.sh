#!/usr/bin/env bash
# Makes the demo's audio: three seconds of a rising tone over a little noise,
# 16 kHz, 16-bit mono, as a WAV file and as raw samples, and the list of its
# frame start times that bounds the WAV examples' frame loop (the WAV stream
# itself loops for ever).
set -euo pipefail
cd "$(dirname "$0")/../examples"
seconds=3 rate=16000 length=512 advance=160
sox -q -n -r $rate -b 16 -c 1 chirp.wav synth $seconds sine 200-3200 synth $seconds pinknoise mix vol 0.4
# The same samples without a header, for the example that reads to the end.
sox -q chirp.wav -t raw chirp.raw
frames=$(( (seconds * rate - length) / advance + 1 ))
/usr/bin/python3 - "$frames" "$advance" "$rate" > chirp.frames <<'PY'
import sys
frames, advance, rate = map(int, sys.argv[1:])
print("<Vector<ObjectRef>" + "".join(f" <float {i * advance / rate:g} >" for i in range(frames)) + " > ")
PY
