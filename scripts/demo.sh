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
   /usr/bin/python3 -c "import sys; t = float(sys.argv[2]) - float(sys.argv[1]); \
print(f'== {sys.argv[3]}: {sys.argv[4]} lines for {sys.argv[5]} s of audio in {t:.3f} s \
({float(sys.argv[5]) / t:.0f} times faster than real time, start-up included)')" \
      "$start" "$end" "$document" "$lines" "$audio_seconds"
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
   local out="$build/separated" wavs
   echo "== separate.n"
   rm -rf "$out"
   mkdir -p "$out"
   ln -s "$root/examples/talkers8.raw" "$out/talkers8.raw"
   if ! (cd "$out" && "$build/bin/qtvane" "$root/examples/separate.n" >/dev/null 2>>"$log"); then
      echo "separate.n failed; the runner's messages:" >&2
      cat "$log" >&2
      exit 1
   fi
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

run mfcc.n 3
run lpc.n 3
run whole-file.n 3
run_matrix
run localize.n 1
run track.n 1
run_separate
