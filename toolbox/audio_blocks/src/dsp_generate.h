#ifndef NV_DSP_GENERATE_H
#define NV_DSP_GENERATE_H

#include <span>

namespace NV::dsp {

// Phase steps per sample (radians) of the four row and the four column
// frequencies of dual-tone keys, at a sampling rate in Hz.
double dtmfRowStep(int row, int sampling);
double dtmfColumnStep(int column, int sampling);

// y[n] = (sin a + sin b) * gain; the phases a and b then advance by their
// steps and drop by 2 pi once past it, so they carry into the next frame.
void twoTones(std::span<float> y, double &phaseA, double &phaseB, double stepA, double stepB, float gain);

// Noise from the C library's rand(), drawn in index order: uniform over
// [-width / 2, width / 2], or Gaussian of standard deviation sd.
void uniformNoise(std::span<float> y, float width);
void gaussianNoise(std::span<float> y, float sd);

}  // namespace NV::dsp

#endif
