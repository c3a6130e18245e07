#ifndef NV_SONDREL_ARRAY_FRAMES_H
#define NV_SONDREL_ARRAY_FRAMES_H

// Test and benchmark recordings of the eight-microphone array made in C++,
// where whole-sample delays are enough (simulate.py makes realistic ones).

#include <array>
#include <random>
#include <vector>

#include "Matrix.h"
#include "loc_search.h"

namespace NV::test {

// The localisers' output ids.
enum LocalizerOutput { OUTPUT, FRAMES, NOISE, ATTENTION };

// Samples per cm of path at 48 kHz and 343 m/s.
constexpr float kDelayFactor = 48000.0f / (343.0f * 100.0f);

// The simulations' array (cm): two 40 cm squares 30 cm apart, the lower one
// turned by 45 degrees.
inline std::array<Point, arrayMics> cuboidPositions() {
   return {{{20, 20, 15},
            {-20, 20, 15},
            {-20, -20, 15},
            {20, -20, 15},
            {28.28f, 0, -15},
            {0, 28.28f, -15},
            {-28.28f, 0, -15},
            {0, -28.28f, -15}}};
}

// The same as a "MIC_POS" value; rows and columns beyond eight by three are
// zero, and scale multiplies every position.
inline ObjectRef cuboid(int rows = 8, int cols = 3, float scale = 1.0f) {
   const std::array<Point, arrayMics> m = cuboidPositions();
   auto *matrix = new Matrix<float>(rows, cols);
   for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) {
         const float v = r < arrayMics && c < 3 ? (c == 0 ? m[r].x : c == 1 ? m[r].y : m[r].z) : 0.0f;
         (*matrix)(r, c) = scale * v;
      }
   return ObjectRef(matrix);
}

// A cube of side cm centred on the origin: microphone c at -side/2 or
// +side/2 on x, y and z by bits 0, 1 and 2 of c.
inline MicArray cubeArray(float side = 40.0f) {
   MicArray mics;
   const float h = side / 2.0f;
   for (int c = 0; c < arrayMics; c++) mics[c] = {(c & 1) ? h : -h, (c & 2) ? h : -h, (c & 4) ? h : -h};
   return mics;
}

// Frames of length samples per channel, starting every hop samples,
// interleaved: one white-noise source of rms that channel c hears delays[c]
// samples late, plus independent noise of floorRms on every channel.
inline std::vector<std::vector<float>> delayedNoiseFrames(int length, int hop, int frames,
                                                         const std::array<int, arrayMics> &delays, float rms,
                                                         float floorRms, unsigned seed) {
   std::mt19937 rng(seed);
   std::normal_distribution<float> source(0.0f, rms), floor(0.0f, floorRms);
   int latest = 0;
   for (int d : delays) latest = std::max(latest, d);
   std::vector<float> signal(static_cast<std::size_t>(hop * frames + length + latest));
   for (float &s : signal) s = source(rng);
   std::vector<std::vector<float>> out(frames, std::vector<float>(arrayMics * length));
   for (int f = 0; f < frames; f++)
      for (int k = 0; k < length; k++)
         for (int c = 0; c < arrayMics; c++)
            out[f][c + arrayMics * k] =
                signal[latest + f * hop + k - delays[c]] + (floorRms > 0.0f ? floor(rng) : 0.0f);
   return out;
}

}  // namespace NV::test

#endif
