#ifndef NV_SATURATION_H
#define NV_SATURATION_H

// Curves that keep samples within a threshold T > 0.

#include <span>

namespace NV {

enum class SaturationKind { hard, tanh, atan, soft4 };

// Clipped to [-T, T]; NaN passes.
float saturateHard(float x, float T);
// T tanh(x / T), single precision.
float saturateTanh(float x, float T);
// T (2 / pi) atan(x / T): quotient and arc tangent in single precision, the
// scaling in double.
float saturateAtan(float x, float T);
// x / (1 + (x / T)^4)^(1/4), in double.
float saturateSoft4(float x, float T);

float saturate(SaturationKind kind, float x, float T);
// out may be in; both of one length.
void saturateFrame(SaturationKind kind, float T, std::span<const float> in, std::span<float> out);

}  // namespace NV

#endif
