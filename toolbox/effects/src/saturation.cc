/*
 * Limits samples to a threshold with one hard clip and three smooth curves that level off towards
 * it. saturateFrame() sends each sample through saturate(), which picks the curve; no state passes
 * between samples.
 */
#include "saturation.h"

#include <cmath>

namespace NV {

float saturateHard(float x, float T) {
   float y = x;
   // Both comparisons are false for NaN, which is why it comes out unchanged.
   if (-T > y)
      y = -T;
   else if (y > T)
      y = T;
   return y;
}

float saturateTanh(float x, float T) { return T * std::tanh(x / T); }

float saturateAtan(float x, float T) {
   const float a = std::atan(x / T);
   return static_cast<float>(static_cast<double>(T) * 0.6366197723675814 * static_cast<double>(a));
}

float saturateSoft4(float x, float T) {
   const double q = static_cast<double>(x) / static_cast<double>(T);
   // Beyond the knee the curve is written in 1/q, so that q^4 cannot
   // overflow and the output tends to +-T.
   if (std::fabs(q) <= 1.0) return static_cast<float>(static_cast<double>(x) / std::pow(1.0 + q * q * q * q, 0.25));
   // For q = 2, r is 0.5 and the result T / 1.0625^(1/4), about 0.985 T. An infinite q gives r = 0
   // and so exactly T in size. NaN fails the test above and stays NaN here.
   const double r = 1.0 / q;
   return static_cast<float>(std::copysign(static_cast<double>(T), q) / std::pow(1.0 + r * r * r * r, 0.25));
}

float saturate(SaturationKind kind, float x, float T) {
   switch (kind) {
      case SaturationKind::tanh: return saturateTanh(x, T);
      case SaturationKind::atan: return saturateAtan(x, T);
      case SaturationKind::soft4: return saturateSoft4(x, T);
      case SaturationKind::hard: break;
   }
   return saturateHard(x, T);
}

void saturateFrame(SaturationKind kind, float T, std::span<const float> in, std::span<float> out) {
   for (std::size_t i = 0; i < in.size(); ++i) out[i] = saturate(kind, in[i], T);
}

}  // namespace NV
