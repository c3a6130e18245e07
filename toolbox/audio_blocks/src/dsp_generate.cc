/*
 * Fills buffers with test signals, either the sum of two sine tones whose phases the caller keeps
 * between frames, or noise drawn sample by sample from a shared random generator.
 */
#include "dsp_generate.h"

#include <cmath>
#include <cstdlib>

#include "fmath.h"

namespace NV::dsp {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// 2 pi f of 697, 770, 852, 941 Hz and of 1209, 1336, 1477, 1633 Hz.
constexpr double kRowOmega[4] = {4379.380159104172, 4838.052686528282, 5353.2738817170075, 5912.47737405599};
constexpr double kColumnOmega[4] = {7596.37103638012, 8394.335570391928, 9280.264698704248, 10260.441606624265};

}  // namespace

double dtmfRowStep(int row, int sampling) { return kRowOmega[row] / sampling; }
double dtmfColumnStep(int column, int sampling) { return kColumnOmega[column] / sampling; }

// A phase drops by 2 pi at most once per sample, so steps must stay below 2 pi for it to remain
// bounded. At 8000 Hz the largest key step is 10260.44 / 8000, about 1.28.
void twoTones(std::span<float> y, double &phaseA, double &phaseB, double stepA, double stepB, float gain) {
   for (float &sample : y) {
      sample = static_cast<float>((std::sin(phaseA) + std::sin(phaseB)) * gain);
      phaseA += stepA;
      phaseB += stepB;
      if (phaseA > kTwoPi) phaseA -= kTwoPi;
      if (phaseB > kTwoPi) phaseB -= kTwoPi;
   }
}

void uniformNoise(std::span<float> y, float width) {
   for (float &sample : y) {
      // Dividing by 2^31 maps rand() onto 0 to 1 where RAND_MAX is 2^31 - 1.
      const float u = static_cast<float>(std::rand()) / 2147483648.0f;
      sample = static_cast<float>((u - 0.5) * width);
   }
}

void gaussianNoise(std::span<float> y, float sd) {
   for (float &sample : y) sample = gauss_rand(sd);
}

}  // namespace NV::dsp
