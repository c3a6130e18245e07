/*
 * Pins down the byte layout of the OSC message made for one source. sourceAt builds the input,
 * oscSourceMessage encodes it, and bigEndianWord and floatAt read fields back at fixed offsets.
 * One test decodes several positions; the other compares a whole message.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "nvtest.h"
#include "osc_message.h"

namespace NV {
namespace {

std::uint32_t bigEndianWord(const std::string &message, std::size_t at) {
   std::uint32_t word = 0;
   // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes before it. 3f
   // 80 00 00 gives 0x3f800000, which floatAt reads as 1.0.
   for (std::size_t k = 0; k < 4; ++k) word = word << 8 | static_cast<unsigned char>(message[at + k]);
   return word;
}

float floatAt(const std::string &message, std::size_t at) { return std::bit_cast<float>(bigEndianWord(message, at)); }

SourceInfo sourceAt(int id, float x, float y, float z, float strength) {
   SourceInfo s;
   s.source_id = id, s.x = x, s.y = y, s.z = z, s.strength = strength;
   return s;
}

TEST(OscSourceMessage, HoldsTheSourceAnglesAndDistance) {
   const struct {
      SourceInfo source;
      // In degrees, azimuth agrees with atan2(y, x) and elevation with -atan2(z, y): (1, 2, 2)
      // gives 63.43 and -45, at distance sqrt(9) = 3.
      float azimuth, elevation, distance;
   } cases[] = {
       {sourceAt(3, 1, 0, 0, 0.5f), 0, -0.0f, 1},
       {sourceAt(0, 0, 1, 0, 1), 90, -0.0f, 1},
       {sourceAt(-1, 0, 0, 1, 0), 0, -90, 1},
       {sourceAt(7, 0, -1, 0, 0.25f), -90, -180, 1},
       {sourceAt(1 << 30, 1, 2, 2, 2), 63.434948f, -45, 3},
   };
   for (const auto &c : cases) {
      const SourceInfo &s = c.source;
      SCOPED_TRACE(testing::Message() << "source " << s.source_id << " at " << s.x << " " << s.y << " " << s.z);
      const std::string m = oscSourceMessage(s);
      // A wrong size must stop the test, as the reads below reach byte 55: 12 bytes of address, 12
      // of type tags, 8 arguments of 4.
      ASSERT_EQ(m.size(), oscSourceMessageSize);
      EXPECT_EQ(m.substr(0, 24), test::bytes("/sondrel\0\0\0\0,ifffffff\0\0\0"));
      EXPECT_EQ(static_cast<std::int32_t>(bigEndianWord(m, 24)), s.source_id);
      EXPECT_EQ(floatAt(m, 28), s.x);
      EXPECT_EQ(floatAt(m, 32), s.y);
      EXPECT_EQ(floatAt(m, 36), s.z);
      EXPECT_EQ(floatAt(m, 40), s.strength);
      EXPECT_FLOAT_EQ(floatAt(m, 44), c.azimuth);
      // This comparison takes 0 and -0 as equal, hence the separate one of the sign bits.
      EXPECT_FLOAT_EQ(floatAt(m, 48), c.elevation);
      // The negated angle of a zero atan2 is -0, which receivers see.
      EXPECT_EQ(std::signbit(floatAt(m, 48)), std::signbit(c.elevation));
      EXPECT_FLOAT_EQ(floatAt(m, 52), c.distance);
   }
}

TEST(OscSourceMessage, ExampleIsByteForByte) {
   EXPECT_EQ(oscSourceMessage(sourceAt(3, 1, 0, 0, 0.5f)),
             test::bytes("/sondrel\0\0\0\0,ifffffff\0\0\0"
                         "\0\0\0\x03"
                         "\x3f\x80\0\0"
                         "\0\0\0\0"
                         "\0\0\0\0"
                         "\x3f\0\0\0"
                         "\0\0\0\0"
                         "\x80\0\0\0"
                         "\x3f\x80\0\0"));
}

}  // namespace
}  // namespace NV
