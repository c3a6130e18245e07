#include "osc_message.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace NV {

namespace {

// OSC numbers are big-endian.
void appendWord(std::string &out, std::uint32_t word) {
   for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((word >> shift) & 0xffu);
}

void appendFloat(std::string &out, float v) { appendWord(out, std::bit_cast<std::uint32_t>(v)); }

// Single-precision atan2, scaled to degrees in double precision.
float degrees(float y, float x, double scale) {
   return static_cast<float>(static_cast<double>(std::atan2(y, x)) * scale / std::numbers::pi);
}

}  // namespace

std::string oscSourceMessage(const SourceInfo &s) {
   // Address and type tags, each padded with zeros to a multiple of 4 bytes.
   std::string out("/sondrel\0\0\0\0,ifffffff\0\0\0", 24);
   out.reserve(oscSourceMessageSize);
   appendWord(out, static_cast<std::uint32_t>(s.source_id));
   appendFloat(out, s.x);
   appendFloat(out, s.y);
   appendFloat(out, s.z);
   appendFloat(out, s.strength);
   appendFloat(out, degrees(s.y, s.x, 180.0));
   appendFloat(out, degrees(s.z, s.y, -180.0));
   appendFloat(out, std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z));
   return out;
}

}  // namespace NV
