"""Reads WAV files as any reader would, with Python's wave module.

    wav_check.py file...
        prints, per file, its number of samples; fails when a file is not
        mono 16-bit PCM at 16000 Hz, or its header does not count exactly
        the samples it holds.
"""

import os
import sys
import wave

for path in sys.argv[1:]:
    with wave.open(path, "rb") as w:
        params = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        assert params == (1, 2, 16000), f"{path}: {w.getparams()}"
        n = w.getnframes()
        data = w.readframes(n)
    assert len(data) == 2 * n, f"{path}: the header counts samples the file lacks"
    assert os.path.getsize(path) == 44 + 2 * n, f"{path}: the file holds samples the header does not count"
    print(n)
