/*
 * Checks a search for source directions from the correlations of microphone pairs, first step by
 * step with small hand-made numbers, then as a whole. Correlations are circular: lag 0 sits at
 * index 0 and negative lags count back from the end. peaksFor plants its peaks with pairDelays, so
 * the tests built on it rely on the delay test. The last test runs findSources, which clears the
 * peaks it has used from the correlations passed in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "array_frames.h"
#include "loc_search.h"

namespace NV {
namespace {

MicArray cube() { return test::cubeArray(); }

// Correlations of length n with a single peak per pair, at the delays a
// source at q (cm) causes.
std::vector<std::vector<float>> peaksFor(const Point &q, int n, float height) {
   std::vector<std::vector<float>> corr(micPairs, std::vector<float>(n, 0.0f));
   const PairDelays delays = pairDelays(q, cube(), test::kDelayFactor);
   // A negative delay wraps to the end: with n = 512, a delay of -10 lands at index 502. Delays
   // must stay shorter than n, or the index leaves the vector.
   for (int p = 0; p < micPairs; p++) corr[p][delays[p] < 0 ? n + delays[p] : delays[p]] = height;
   return corr;
}

float angleBetween(const Point &a, const Point &b) {
   const float dot = (a.x * b.x + a.y * b.y + a.z * b.z) /
                     std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
   // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN, hence
   // the clamp.
   return std::acos(std::clamp(dot, -1.0f, 1.0f)) * 180.0f / static_cast<float>(M_PI);
}

TEST(Search, PairsComeInOrderAndArraysAreCentred) {
   EXPECT_EQ(pairOrder()[0], std::make_pair(0, 1));
   // Microphone 0 fills entries 0 to 6 with its partners 1 to 7, then microphone 1 starts at 7; 7
   // + 6 + ... + 1 gives 28 pairs.
   EXPECT_EQ(pairOrder()[6], std::make_pair(0, 7));
   EXPECT_EQ(pairOrder()[7], std::make_pair(1, 2));
   EXPECT_EQ(pairOrder()[27], std::make_pair(6, 7));
   std::array<Point, arrayMics> shifted = cube();
   for (Point &m : shifted) m.z += 100.0f;
   const MicArray centred = centredArray(shifted);
   for (int c = 0; c < arrayMics; c++) EXPECT_FLOAT_EQ(centred[c].z, cube()[c].z);
   // The longest distance in a cube of 40 cm is its diagonal, 69.28 cm; a factor of 1 leaves the
   // delay in centimetres.
   EXPECT_NEAR(largestPairDelay(cube(), 1.0f), 40.0f * std::sqrt(3.0f), 1e-4);
}

TEST(Search, DelaysRoundTheDistanceDifference) {
   // A source on the x axis: pair (0,1) has microphone 1 nearer by 40 cm.
   const PairDelays far = pairDelays(Point{1.0e6f, 0, 0}, cube(), 1.0f);
   EXPECT_EQ(far[0], 40);
   const PairDelays near = pairDelays(Point{20.0f, -20.0f, -20.0f}, cube(), 1.0f);  // at microphone 1
   EXPECT_EQ(near[0], 40);  // d0 = 40, d1 = 0
   const std::vector<PosInfo> table = directionTable({Point{0, 0, 1}}, cube(), test::kDelayFactor);
   ASSERT_EQ(table.size(), 1u);
   // The table turns a unit direction into a point 150 cm out before it takes the delays.
   EXPECT_EQ(table[0].delays, pairDelays(Point{0, 0, 150}, cube(), test::kDelayFactor));
}

TEST(Search, LagMapsReadNegativeLagsAtTheEnd) {
   std::vector<std::vector<float>> corr(micPairs, std::vector<float>(512, 0.0f));
   corr[0][512 - 10] = 5.0f;  // lag -10
   corr[0][3] = 2.0f;         // lag 3
   const LagMaps maps(corr);
   EXPECT_EQ(maps.window[0][lagReach - 10], 5.0f);
   EXPECT_EQ(maps.window[0][lagReach + 3], 2.0f);
   // The coarse map spreads a peak over four lags on each side.
   for (int lag = -14; lag <= -6; lag++) EXPECT_EQ(maps.coarse[0][lagReach + lag], 5.0f) << lag;
   // Lags -15 and -5 are five away from the peak at -10, just outside its spread; -5 is also eight
   // away from the peak at 3.
   EXPECT_EQ(maps.coarse[0][lagReach - 15], 0.0f);
   EXPECT_EQ(maps.coarse[0][lagReach - 5], 0.0f);
   EXPECT_EQ(maps.coarse[0][lagReach - 1], 2.0f);  // lag 3's peak, four lags away
   // The fine map keeps the peak and 0.9 of it beside.
   EXPECT_EQ(maps.fine[0][lagReach - 10], 5.0f);
   EXPECT_FLOAT_EQ(maps.fine[0][lagReach - 11], 4.5f);
   EXPECT_EQ(maps.fine[0][lagReach - 12], 0.0f);
}

TEST(Search, CandidatesKeepTheThirtyBestInAscendingOrder) {
   Candidates c;
   // Scores run from 0 to 34 and then from 0 to 4 again, so the thirty best are 5 to 34.
   for (int k = 0; k < 40; k++) c.offer(static_cast<float>(k % 35), k);
   EXPECT_EQ(c.score[29], 34.0f);
   EXPECT_EQ(c.direction[29], 34);
   EXPECT_EQ(c.score[0], 5.0f);
   // 35..39 score 0..4: below the lowest, so they never enter.
   for (int r = 0; r < 30; r++) EXPECT_LT(c.direction[r], 35);
   // An equal score enters below the entry already there.
   c.offer(34.0f, 99);
   EXPECT_EQ(c.direction[29], 34);
   EXPECT_EQ(c.direction[28], 99);
   // The newcomer pushes out the lowest entry, 5, which leaves 6 at the bottom.
   EXPECT_EQ(c.score[0], 6.0f);
}

TEST(Search, AzimuthDifferenceFoldsAcrossTheSeam) {
   const float pi = static_cast<float>(M_PI);
   // The plain difference is 2 pi - 0.06; the short way round is 0.06.
   EXPECT_NEAR(azimuthDifference(pi - 0.03f, -pi + 0.03f), 0.06f, 1e-5);
   EXPECT_LT(azimuthDifference(pi - 0.03f, -pi + 0.03f), 0.08f);
   EXPECT_NEAR(azimuthDifference(0.5f, -0.5f), 1.0f, 1e-6);
   EXPECT_NEAR(azimuthDifference(-0.1f, 0.2f), 0.3f, 1e-6);
}

TEST(Search, LowerCandidateAtTheSameAzimuthIsPreferred) {
   // Directions: the best at elevation 0.8 rad, a weaker one straight below
   // it at elevation 0.2 rad, and one at another azimuth.
   const auto dir = [](float az, float el) {
      return Point{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
   };
   // 3.1 and -3.13 differ by 6.23 taken plainly but by 0.053 across the seam, so the first two
   // count as one azimuth.
   const std::vector<Point> points = {dir(3.1f, 0.8f), dir(-3.13f, 0.2f), dir(1.0f, 0.1f)};
   Candidates c;
   c.offer(900.0f, 2);
   c.offer(950.0f, 1);
   c.offer(1000.0f, 0);
   EXPECT_EQ(preferLowerElevation(c, points, 5), 0) << "scores below 200 x divisor stop the search";
   // With divisor 1 the floor is 200. Direction 1 has 950, above 0.85 x 1000 = 850, and wins;
   // direction 2 lies lower still but at another azimuth.
   EXPECT_EQ(preferLowerElevation(c, points, 1), 1) << "across the seam, 0.33 rad below";
   Candidates weak;
   weak.offer(800.0f, 1);
   weak.offer(1000.0f, 0);
   EXPECT_EQ(preferLowerElevation(weak, points, 1), 0) << "below 0.85 of the best";
}

TEST(Search, StrengthsFollowTheFirstSource) {
   // The values fit half the squared ratio to 200 for small energies, (100 / 200)^2 / 2 = 0.125,
   // and 1 minus half the inverse square for large ones, 1 - (200 / 400)^2 / 2 = 0.875.
   EXPECT_FLOAT_EQ(sourceStrength(0, 200.0f, 0.0f), 0.5f);
   EXPECT_FLOAT_EQ(sourceStrength(0, 400.0f, 0.0f), 0.875f);
   EXPECT_FLOAT_EQ(sourceStrength(0, 100.0f, 0.0f), 0.125f);
   EXPECT_EQ(sourceStrength(0, 0.0f, 0.0f), 0.0f);
   // After the first source the energy passed is 0, so the result rests on the last argument.
   EXPECT_FLOAT_EQ(sourceStrength(1, 0.0f, 0.5f), 0.2f);
   EXPECT_FLOAT_EQ(sourceStrength(1, 0.0f, 0.9f), 0.3f);
   EXPECT_FLOAT_EQ(sourceStrength(2, 0.0f, 0.2f), 0.12f);
   EXPECT_FLOAT_EQ(sourceStrength(2, 0.0f, 0.3f), 0.16f);
   EXPECT_FLOAT_EQ(sourceStrength(3, 0.0f, 0.16f), 0.03f);
   EXPECT_FLOAT_EQ(sourceStrength(3, 0.0f, 0.05f), 0.015f);
   // Near the poles a source is reported with no strength.
   EXPECT_EQ(reportedStrength({{0.0f, 0.3f, 0.95f}, 0.8f, 0.0f}), 0.0f);
   EXPECT_EQ(reportedStrength({{0.0f, 0.5f, 0.85f}, 0.8f, 0.0f}), 0.8f);
}

TEST(Search, AttentionNeedsAStrongFirstSource) {
   // The energy has to exceed 15000; exactly 15000 gives no angles.
   EXPECT_FALSE(attentionAngles({{1, 0, 0}, 1.0f, 15000.0f}));
   const auto angles = attentionAngles({{0.0f, std::sqrt(0.75f), 0.5f}, 1.0f, 15001.0f});
   ASSERT_TRUE(angles);
   EXPECT_NEAR((*angles)[0], 90.0f, 1e-4);
   // An elevation of asin(0.5) = 30 degrees is given as -300: ten times, with the sign turned.
   EXPECT_NEAR((*angles)[1], -300.0f, 1e-3);
}

TEST(Search, CancellationZeroesNineLagsAroundEachDelay) {
   std::vector<std::vector<float>> corr(micPairs, std::vector<float>(256, 1.0f));
   // The other 26 pairs keep a delay of 0 and lose lags -4 to 4: indices 252 to 255 and 0 to 4,
   // the nine counted on pair 2 below.
   PairDelays delays{};
   delays[0] = -2;
   delays[1] = 100;
   cancelPeaks(corr, delays);
   for (int lag = -6; lag <= 2; lag++) EXPECT_EQ(corr[0][lag < 0 ? 256 + lag : lag], 0.0f) << lag;
   EXPECT_EQ(corr[0][3], 1.0f);
   EXPECT_EQ(corr[0][256 - 7], 1.0f);
   EXPECT_EQ(corr[1][95], 1.0f);
   EXPECT_EQ(corr[1][96], 0.0f);
   EXPECT_EQ(corr[1][104], 0.0f);
   EXPECT_EQ(std::count(corr[2].begin(), corr[2].end(), 0.0f), 9);
}

TEST(Search, RefinementAtAPoleStaysThere) {
   // The peaks belong to a source about 27 degrees off the axis, so a step that followed them
   // would leave the pole.
   std::vector<std::vector<float>> corr = peaksFor(Point{30, 40, 100}, 512, 100.0f);
   const Refined r = refine(Point{0, 0, 1}, true, LagMaps(corr), cube(), test::kDelayFactor);
   EXPECT_EQ(r.direction.x, 0.0f);
   EXPECT_EQ(r.direction.y, 0.0f);
   EXPECT_EQ(r.direction.z, 1.0f);
}

TEST(Search, FindsPeaksPlantedForTwoSources) {
   const Point a{-150.0f, 20.0f, 30.0f}, b{40.0f, 130.0f, -50.0f};
   std::vector<std::vector<float>> corr = peaksFor(a, 1024, 1000.0f);
   const std::vector<std::vector<float>> second = peaksFor(b, 1024, 600.0f);
   for (int p = 0; p < micPairs; p++)
      for (int k = 0; k < 1024; k++) corr[p][k] += second[p][k];
   const std::vector<PosInfo> table = directionTable(sphere.points, cube(), test::kDelayFactor);
   const std::vector<Found> found = findSources(corr, table, sphere.points, cube(), test::kDelayFactor, 4, 4);
   // Four sources come back though only two were planted, so the length of the result does not
   // tell how many are real; the strengths do.
   ASSERT_EQ(found.size(), 4u);
   EXPECT_LT(angleBetween(found[0].direction, a), 5.0f);
   EXPECT_LT(angleBetween(found[1].direction, b), 5.0f);
   // The 28 peaks of the first source, a few met one lag off (0.9 of them)
   // since no refined distance is exactly the source's: E near 28 x 1000 / 4.
   EXPECT_GE(found[0].energy, 0.9f * 7000.0f);
   EXPECT_LE(found[0].energy, 7000.0f);
   EXPECT_FLOAT_EQ(found[0].strength, sourceStrength(0, found[0].energy, 0.0f));
   // These bounds are the highest strengths by rank in StrengthsFollowTheFirstSource.
   EXPECT_LE(found[1].strength, 0.3f);
   EXPECT_LE(found[2].strength, 0.16f);
   EXPECT_LE(found[3].strength, 0.03f);
   for (const Found &f : found) EXPECT_NEAR(std::hypot(f.direction.x, f.direction.y, f.direction.z), 1.0, 1e-5);
   // Both sources' peaks are gone.
   for (int p = 0; p < micPairs; p++) EXPECT_EQ(*std::max_element(corr[p].begin(), corr[p].end()), 0.0f) << p;
}

}  // namespace
}  // namespace NV
