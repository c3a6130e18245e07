#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "steering.h"

namespace NV {
namespace {

TEST(Steering, DelaysAreHowMuchNearerEachMicrophoneIs) {
   const std::vector<Point> mics{{0, 0, 0}, {30, 0, 0}, {0, -40, 0}, {10, 20, 20}};
   // A source at the origin: each microphone is farther by its distance.
   const std::vector<float> atOrigin = steeringDelays({0, 0, 0}, mics);
   for (std::size_t i = 0; i < mics.size(); i++) {
      const Point &m = mics[i];
      EXPECT_NEAR(atOrigin[i], -std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z) * 1.39, 1e-4) << i;
   }
   // A source 1 m along x: the microphone at 30 cm is 30 cm nearer.
   const std::vector<float> ahead = steeringDelays({1, 0, 0}, mics);
   EXPECT_EQ(ahead[0], 0.0f);
   EXPECT_NEAR(ahead[1], 30.0 * 1.39, 1e-4);
   EXPECT_NEAR(ahead[2], (100.0 - std::sqrt(100.0 * 100.0 + 40.0 * 40.0)) * 1.39, 1e-3);
}

TEST(Steering, TextTruncatesAndOffsetsBy80) {
   EXPECT_EQ(steeringText(std::vector<float>{-0.5f, 2.9f, -2.9f, 0.0f}), "begin 80 82 78 80 end\n");
   EXPECT_EQ(steeringText(std::vector<float>{}), "begin end\n");
}

}  // namespace
}  // namespace NV
