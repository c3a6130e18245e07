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

run mfcc.n 3
run lpc.n 3
run whole-file.n 3
