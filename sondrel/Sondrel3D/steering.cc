/*
 * Computes how much nearer each microphone is to a source than the origin is, scaled to a delay,
 * and formats such delays as text.
 */
#include "steering.h"

#include <cmath>

namespace NV {

std::vector<float> steeringDelays(const Point &source, std::span<const Point> mics) {
   const Point p{100.0f * source.x, 100.0f * source.y, 100.0f * source.z};
   const float a = p.x * p.x + p.y * p.y + p.z * p.z;
   std::vector<float> delays;
   delays.reserve(mics.size());
   for (const Point &m : mics) {
      const float dx = m.x - p.x, dy = m.y - p.y, dz = m.z - p.z;
      const float b = dx * dx + dy * dy + dz * dz;
      delays.push_back(static_cast<float>((std::sqrt(a) - std::sqrt(b)) * 1.39));
   }
   return delays;
}

std::string steeringText(std::span<const float> delays) {
   std::string text = "begin ";
   // The cast drops the fraction towards zero: -2.7 becomes -2 and is written as 78.
   for (float d : delays) text += std::to_string(static_cast<int>(d) + 80) + " ";
   return text + "end\n";
}

}  // namespace NV
