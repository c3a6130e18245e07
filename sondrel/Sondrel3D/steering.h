#ifndef NV_STEERING_H
#define NV_STEERING_H

// The steering vector of a microphone array towards a point: how much nearer
// each microphone is to the point than the array's origin, as a delay.

#include <span>
#include <string>
#include <vector>

#include "SphereQuant.h"

namespace NV {

// The delay of each microphone (positions in cm) for a source at (m): 1.39
// times the amount by which it is nearer the source than the origin is.
std::vector<float> steeringDelays(const Point &source, std::span<const Point> mics);

// "begin ", each delay truncated towards zero plus 80 and a blank, "end\n".
std::string steeringText(std::span<const float> delays);

}  // namespace NV

#endif
