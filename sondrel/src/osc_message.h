#ifndef NV_OSC_MESSAGE_H
#define NV_OSC_MESSAGE_H

#include <cstddef>
#include <string>

#include "SourceInfo.h"

namespace NV {

// One Open Sound Control message per tracked source: address "/sondrel",
// then the id, x, y, z, strength, the azimuth atan2(y, x) and the angle
// -atan2(z, y), both in degrees, and the distance from the origin.
constexpr std::size_t oscSourceMessageSize = 56;

std::string oscSourceMessage(const SourceInfo &source);

}  // namespace NV

#endif
