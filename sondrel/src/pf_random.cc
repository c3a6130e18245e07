/*
 * Turns shared generator state and the C library's rand() into uniform and normal draws, and
 * supplies the approximate logarithm and floored likelihood used with them.
 */
#include "pf_random.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace NV {

float ParticleRandom::Draws::ran() {
   g.idum = g.idum * 1664525u + 1013904223u;
   // With the exponent bits of 1.0 the mantissa gives a value in [1, 2): low bits 0x400000 make
   // 1.5, so the draw is 0.5.
   return std::bit_cast<float>(0x3f800000u | (g.idum & 0x007fffffu)) - 1.0f;
}

float ParticleRandom::Draws::randn() {
   if (g.avail) {
      g.avail = false;
      return g.cached;
   }
   constexpr float scale = 2.0f / 2147483648.0f;
   float u, v, s;
   do {
      u = scale * static_cast<float>(std::rand()) - 1.0f;
      v = scale * static_cast<float>(std::rand()) - 1.0f;
      s = u * u + v * v;
   } while (s >= 1.0f || s == 0.0f);
   // s is below 1, so its exponent is at most -1 and tableLog stays negative, which keeps the root
   // real.
   const float f = std::sqrt(-2.0f * tableLog(s) / s);
   g.cached = u * f;
   g.avail = true;
   return v * f;
}

const std::array<float, 256> &logtable2() {
   static const std::array<float, 256> table = [] {
      std::array<float, 256> t;
      for (int i = 0; i < 256; i++) t[i] = std::log(1.0f + static_cast<float>(i) / 256.0f);
      return t;
   }();
   return table;
}

float tableLog(float s) {
   const std::uint32_t bits = std::bit_cast<std::uint32_t>(s);
   const int exponent = static_cast<int>((bits >> 23) & 0xffu) - 127;
   // For 0.75 = 1.5 * 2^-1 this is -0.693 + table[128] = -0.693 + 0.405 = -0.288.
   return static_cast<float>(exponent) * 0.69314718f + logtable2()[(bits >> 15) & 0xffu];
}

float likelihood(float u, float narrow) {
   // Written as a negation so that a NaN also gets the floor.
   if (!(u > -70.0f)) return 1e-30f;
   const double d = u;
   return static_cast<float>(0.8f * narrow * std::exp(4.0 * d) + 0.18f * std::exp(0.4 * d) + 0.02f * std::exp(0.1 * d) +
                             1e-30);
}

}  // namespace NV
