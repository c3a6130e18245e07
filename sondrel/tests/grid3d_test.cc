#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BaseException.h"
#include "array_frames.h"
#include "loc_grid3d.h"
#include "nvtest.h"

namespace NV {
namespace {

const DelayTables &tables() { return *delayTables(test::cubeArray(), test::kDelayFactor); }

void expectPoint(const Point &got, const Point &want) {
   EXPECT_NEAR(got.x, want.x, 1e-6);
   EXPECT_NEAR(got.y, want.y, 1e-6);
   EXPECT_NEAR(got.z, want.z, 1e-6);
}

TEST(Grid3D, PositionsRunFromBelowToTheHorizon) {
   EXPECT_EQ(tables().coarse.delays.size(), 235340u);
   EXPECT_EQ(tables().fine.delays.size(), 28280700u);
   expectPoint(tables().fine.position(100, 100, 0), {0.0f, 0.0f, -0.3f});
   expectPoint(tables().fine.position(100, 100, 24), {0.0f, 0.0f, -3.0f});
   expectPoint(tables().coarse.position(20, 20, 4), {0.0f, 0.0f, -3.0f});
   // The border lies on the horizontal plane; e = 0.5 is 0.3 + 0.5 + 0.425 m.
   expectPoint(gridPosition(1.0f, 0.0f, 0.5f), {1.225f, 0.0f, static_cast<float>(-std::cos(M_PI / 2) * 1.225)});
   const float s = static_cast<float>(std::sin(0.5 * M_PI / 2));
   expectPoint(gridPosition(0.5f, -0.5f, 0.0f), {0.3f * s / std::sqrt(2.0f), -0.3f * s / std::sqrt(2.0f),
                                                 -0.3f * static_cast<float>(std::cos(0.5 * M_PI / 2))});
   EXPECT_EQ(fineStart(40), 183);
   EXPECT_EQ(fineStart(0), 0);
   EXPECT_EQ(fineStart(20), 92);
}

TEST(Grid3D, EntriesAreLagMapIndices) {
   const DelayGrid &fine = tables().fine;
   for (const auto &[i, j, d] : {std::array{0, 0, 0}, std::array{130, 80, 12}, std::array{200, 200, 24}}) {
      const Point p = fine.position(i, j, d);
      const PairDelays want = pairDelays({100.0f * p.x, 100.0f * p.y, 100.0f * p.z}, test::cubeArray(), test::kDelayFactor);
      for (int q = 0; q < micPairs; q++) EXPECT_EQ(fine.delays[fine.at(i, j, d) + q], lagReach + want[q]);
   }
   // The same array shares its tables.
   EXPECT_EQ(delayTables(test::cubeArray(), test::kDelayFactor).get(), &tables());
   // Delays the byte entries cannot hold are refused, not wrapped.
   EXPECT_NE(test::thrownText([] { delayTables(test::cubeArray(300.0f), test::kDelayFactor); }).find("too wide"),
             std::string::npos);
}

// Correlations of length 512 holding value everywhere but at the delays of
// entry, where they hold peak (with side, if given, one lag later).
std::vector<std::vector<float>> correlationsAt(const std::uint8_t *entry, float value, float peak, float side) {
   std::vector<std::vector<float>> corr(micPairs, std::vector<float>(512, value));
   for (int p = 0; p < micPairs; p++) {
      const int lag = entry[p] - lagReach;
      corr[p][lag < 0 ? 512 + lag : lag] = peak;
      corr[p][lag + 1 < 0 ? 512 + lag + 1 : lag + 1] = side;
   }
   return corr;
}

TEST(Grid3D, SearchPlacesASourceAndRemovesItsPeaks) {
   const DelayGrid &fine = tables().fine;
   const std::uint8_t *entry = &fine.delays[fine.at(130, 80, 12)];
   std::vector<std::vector<float>> corr = correlationsAt(entry, 0.0f, 100.0f, 0.0f);
   const std::vector<Placed> found = placeSources(corr, tables(), 2, 4);
   ASSERT_EQ(found.size(), 2u);
   const Point &p = found[0].position;
   const PairDelays got = pairDelays({100.0f * p.x, 100.0f * p.y, 100.0f * p.z}, test::cubeArray(), test::kDelayFactor);
   for (int q = 0; q < micPairs; q++) EXPECT_EQ(lagReach + got[q], entry[q]);
   // E = 2800 / 4: far above 210.
   EXPECT_NEAR(found[0].strength, 1.0f - 0.5f / std::pow(700.0f / 210.0f, 2.0f), 1e-5);
   EXPECT_LE(found[1].strength, 0.3f);
   for (int q = 0; q < micPairs; q++) {
      const int lag = entry[q] - lagReach;
      EXPECT_EQ(corr[q][lag < 0 ? 512 + lag : lag], 0.0f);
   }
}

TEST(Grid3D, CoarsePositionStandsWhenNoFinePointQualifies) {
   // The coarse map sees 0.9 of the lag after each delay; the fine search
   // reads the correlation itself, -3 or worse nearly everywhere.
   const DelayGrid &coarse = tables().coarse;
   const std::uint8_t *entry = &coarse.delays[coarse.at(30, 10, 2)];
   std::vector<std::vector<float>> corr = correlationsAt(entry, -3.0f, -100.0f, 1.0f);
   const std::vector<Placed> found = placeSources(corr, tables(), 1, 4);
   ASSERT_EQ(found.size(), 1u);
   expectPoint(found[0].position, coarse.position(30, 10, 2));
}

}  // namespace
}  // namespace NV
