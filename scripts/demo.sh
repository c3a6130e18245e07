#!/usr/bin/env bash
# Runs the bundled example documents with the freshly built runner and says
# how long each took. Usage: scripts/demo.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
# The runner finds the toolboxes of its own build tree.
export NORVANE_ANNOUNCE_ADDRESS=127.0.0.1
log="$build/demo.log"
: > "$log"

# The runner's start-up (loading the toolboxes, building the network), the
# quickest of three runs of a document that does nothing, so that each run's
# processing can be told apart.
startup=
measure_startup() {
   local start end took
   for _ in 1 2 3; do
      start=$(date +%s.%N)
      "$build/bin/qtvane" /dev/stdin >/dev/null 2>>"$log" <<'DOC'
<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="one" type="Constant"><Parameter name="VALUE" type="int" value="1" /></Node>
    <NetTerminal kind="output" node="one" terminal="VALUE" name="ONE" />
  </Network>
</Document>
DOC
      end=$(date +%s.%N)
      took=$(/usr/bin/python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$end")
      startup=$(/usr/bin/python3 -c "import sys; print(min(float(v) for v in sys.argv[1:] if v))" "$took" "$startup")
   done
   echo "== the runner starts in $(printf '%.3f' "$startup") s (toolboxes loaded, an empty document run)"
}

# timing <name> <start> <end> <seconds of audio> [what it made]: one line on
# the run's duration, its audio's and its processing beyond start-up.
timing() {
   /usr/bin/python3 - "$@" "$startup" <<'PY'
import sys
name, start, end, audio, made, startup = sys.argv[1:7]
total = float(end) - float(start)
processing = total - float(startup)
line = f"== {name}: {made}{audio} s of audio in {total:.3f} s: {min(float(startup), total):.3f} s start-up, "
if processing > 0.01:
    speed = float(audio) / processing
    pace = f"{speed:.1f} times faster than" if speed >= 1 else f"{1 / speed:.1f} times slower than"
    line += f"{processing:.3f} s processing ({pace} real time)"
else:
    line += "too little processing to time"
print(line)
PY
}

# run <document> <seconds of audio it covers>: prints the document's output.
run() {
   local document=$1 audio_seconds=$2 start end lines
   echo "== $document"
   start=$(date +%s.%N)
   # Through a pipe: the document prints frames to /dev/stdout itself.
   if ! (cd "$root/examples" && "$build/bin/qtvane" "$document" 2>>"$log" | tee "$build/demo.out"); then
      echo "$document failed; the runner's messages:" >&2
      cat "$log" >&2
      exit 1
   fi
   end=$(date +%s.%N)
   lines=$(wc -l < "$build/demo.out")
   timing "$document" "$start" "$end" "$audio_seconds" "$lines lines for "
}

# Two runners on loopback: matrix-listen.n polls for a matrix packet and
# prints the last one received; matrix-send.n, started once the listener
# listens, sends one.
run_matrix() {
   local out="$build/matrix-listen.out" listener
   echo "== matrix-send.n -> matrix-listen.n"
   : > "$out"
   (cd "$root/examples" && exec "$build/bin/qtvane" matrix-listen.n >"$out" 2>>"$log") &
   listener=$!
   for _ in $(seq 100); do
      grep -q "QtListenJitterMatrix -> OK to listen" "$out" && break
      if grep -q "QtListenJitterMatrix -> ERROR to listen" "$out" || ! kill -0 "$listener" 2>/dev/null; then
         break
      fi
      sleep 0.1
   done
   (cd "$root/examples" && "$build/bin/qtvane" matrix-send.n 2>>"$log")
   wait "$listener" || true
   cat "$out"
   if ! grep -q "<data 0000803f0000004000004040000080400000a0400000c040>" "$out"; then
      echo "the listener did not receive the matrix; the runners' messages:" >&2
      cat "$log" >&2
      exit 1
   fi
   echo "== the 3 by 2 matrix went from one runner to the other"
}

# The whole chain, run in a folder of the build so that the WAV files it
# writes stay out of the sources: localises, tracks and separates the two
# talkers of examples/talkers8.raw and writes one WAV file per talker.
run_separate() {
   local out="$build/separated" wavs start end
   echo "== separate.n"
   rm -rf "$out"
   mkdir -p "$out"
   ln -s "$root/examples/talkers8.raw" "$out/talkers8.raw"
   start=$(date +%s.%N)
   if ! (cd "$out" && "$build/bin/qtvane" "$root/examples/separate.n" >/dev/null 2>>"$log"); then
      echo "separate.n failed; the runner's messages:" >&2
      cat "$log" >&2
      exit 1
   fi
   end=$(date +%s.%N)
   timing separate.n "$start" "$end" 0.8 ""
   wavs=("$out"/separated_*.wav)
   if [[ ! -e "${wavs[0]}" ]]; then
      echo "separate.n wrote no WAV file; the runner's messages:" >&2
      cat "$log" >&2
      exit 1
   fi
   for wav in "${wavs[@]}"; do
      echo "== separate.n wrote $wav: $(sox --i -s "$wav") samples at $(sox --i -r "$wav") Hz"
   done
}

# Training, in a folder of the build: features.n writes the MFCC of
# chirp.wav one frame per line, the lines between "<Vector<ObjectRef>" and
# ">" make the list of frames that train.n trains a codebook and a mixture
# on, and saves.
run_training() {
   local out="$build/training" file
   echo "== features.n, then train.n"
   rm -rf "$out"
   mkdir -p "$out"
   for file in chirp.wav chirp.frames; do ln -s "$root/examples/$file" "$out/$file"; done
   if ! (cd "$out" && "$build/bin/qtvane" "$root/examples/features.n" >/dev/null 2>>"$log" &&
         { echo "<Vector<ObjectRef>"; cat chirp.mfcc; echo ">"; } > chirp.list &&
         "$build/bin/qtvane" "$root/examples/train.n" >/dev/null 2>>"$log"); then
      echo "the training failed; the runner's messages:" >&2
      cat "$log" >&2
      exit 1
   fi
   echo "== the MFCC of $(wc -l < "$out/chirp.mfcc") frames trained $out/chirp.codebook and $out/chirp.gmm"
}

measure_startup
run mfcc.n 3
run lpc.n 3
run whole-file.n 3
run_matrix
run localize.n 1
run track.n 1
run_separate
run_training
