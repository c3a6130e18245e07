/*
 * Tests the particle tracker from single association probabilities up to whole simulated runs.
 * associate is compared with bruteForce, which sums every possible assignment of candidates to
 * causes; sourceGone is checked at its limits. ParticleMixture is then driven frame by frame, with
 * predict, resample and update in that order once filters exist. track does this over simulated
 * talkers and gathers frames and errors per id, from which the last tests judge that ids stay
 * stable and accurate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "pf_association.h"
#include "pf_space.h"
#include "pf_sphere.h"
#include "track_frames.h"

namespace NV {
namespace {

using test::Talker;

// Every hypothesis, enumerated plainly in double precision.
std::vector<std::vector<double>> bruteForce(const std::vector<float> &p, const std::vector<std::vector<float>> &l) {
   // n candidates, m filters; l is indexed by filter, then candidate. Column 0 of a row is the
   // false alarm, column 1 a new source, and column c from 2 on is filter c - 2.
   const int n = static_cast<int>(p.size()), m = static_cast<int>(l.size()), width = m + 2;
   std::vector<std::vector<double>> sums(n, std::vector<double>(width, 0.0));
   std::vector<int> choice(n, 0);
   for (;;) {
      std::set<int> used;
      bool valid = true;
      double w = 1.0;
      for (int j = 0; j < n; j++) {
         const int c = choice[j];
         // A filter may explain only one candidate, so a second use voids the hypothesis. False
         // alarms and new sources may repeat.
         if (c >= 2 && !used.insert(c).second) valid = false;
         w *= c == 0 ? (1.0 - p[j]) * 0.004 : c == 1 ? 9e-5 * p[j] : p[j] * l[c - 2][j];
      }
      // Each valid hypothesis adds its whole weight to the chosen column of every candidate, which
      // makes the rows marginal sums.
      if (valid)
         for (int j = 0; j < n; j++) sums[j][choice[j]] += w;
      // Counts choice up like an odometer, last candidate fastest, and ends when the first one
      // wraps and j reaches -1. Two candidates and one filter give 3 * 3 = 9 combinations, of
      // which only (2, 2) is invalid.
      int j = n - 1;
      while (j >= 0 && ++choice[j] == width) choice[j--] = 0;
      if (j < 0) break;
   }
   for (auto &row : sums) {
      // The total is above 0 for strengths in [0, 1], since each candidate can be a false alarm
      // when p < 1 and a new source when p > 0.
      double total = 0.0;
      for (double v : row) total += v;
      for (double &v : row) v /= total;
   }
   return sums;
}

TEST(Association, MatchesEveryHypothesisEnumerated) {
   std::mt19937 rng(3);
   std::uniform_real_distribution<float> u(0.0f, 1.0f);
   for (int trial = 0; trial < 30; trial++) {
      // Thirty trials reach all 20 pairs of 1 to 4 candidates and 0 to 4 filters. The largest has
      // 6^4 = 1296 combinations, few enough to enumerate.
      const int n = 1 + trial % 4, m = trial % 5;
      std::vector<float> p(n);
      for (float &v : p) v = u(rng);
      std::vector<std::vector<float>> l(m, std::vector<float>(n));
      // The sixth power pushes most likelihoods towards 0, 0.5 to about 0.016, so that filters
      // often compete with the small constant weights.
      for (auto &row : l)
         for (float &v : row) v = std::pow(u(rng), 6.0f);
      const auto want = bruteForce(p, l);
      const auto got = associate(p, l);
      for (int j = 0; j < n; j++)
         for (int c = 0; c < m + 2; c++) EXPECT_NEAR(got[j][c], want[j][c], 1e-5) << trial << " " << j << " " << c;
   }
}

TEST(Association, NewSourceProbabilityOfALoneCandidate) {
   // The threshold of a new filter is at p = 0.0012 / 0.001263, about 0.95012.
   for (float p : {0.0f, 0.5f, 0.9501f, 0.9502f, 1.0f}) {
      // Without filters only two causes remain. The share passes 0.3 when 0.7 * 9e-5 * p > 0.3 *
      // 0.004 * (1 - p), that is 0.000063 p > 0.0012 (1 - p), which gives the threshold above.
      const float want = 9e-5f * p / (9e-5f * p + 0.004f * (1.0f - p));
      const auto h = associate(std::vector<float>{p}, {});
      EXPECT_NEAR(h[0][newSource], want, 1e-6) << p;
      EXPECT_EQ(h[0][newSource] > 0.3f, p > 0.95012f) << p;
   }
}

TEST(Association, AFilterTakesAtMostOneCandidate) {
   const auto h = associate(std::vector<float>{0.9f, 0.9f}, {{1.0f, 1.0f}});
   // No hypothesis gives the filter to both candidates, so the two shares sum to at most 1, with a
   // little room for rounding. Equal inputs must also get equal shares, here just under 0.5 each.
   EXPECT_LE(h[0][firstFilter] + h[1][firstFilter], 1.0f + 1e-6f);
   EXPECT_NEAR(h[0][firstFilter], h[1][firstFilter], 1e-6);
}

TEST(Association, ManyCandidatesAndFiltersStayBoundedAndFinite) {
   // 12 certain candidates, 20 filters that barely explain them: far beyond
   // the hypotheses enumerated, and products far below float's range.
   const int n = 12, m = 20;
   std::vector<float> p(n, 1.0f);
   std::vector<std::vector<float>> l(m, std::vector<float>(n, 1e-30f));
   // Filters 0 to 19 go round the 12 candidates, so candidates 0 to 7 have two plausible filters
   // and the rest one. Unpruned, this would be 22^12 combinations.
   for (int f = 0; f < m; f++) l[f][f % n] = 0.5f;
   const auto h = associate(p, l);
   for (const auto &row : h) {
      float total = 0.0f;
      for (float v : row) {
         ASSERT_TRUE(std::isfinite(v));
         ASSERT_GE(v, 0.0f);
         total += v;
      }
      EXPECT_NEAR(total, 1.0f, 1e-5);
   }
   // A tight cap keeps each candidate's most likely filter: room for one
   // filter choice each (three choices) for four candidates.
   std::vector<std::vector<float>> own(m, std::vector<float>(4, 1e-30f));
   for (int j = 0; j < 4; j++) own[j][j] = 0.5f;
   // The cap of 81 is 3^4: false alarm, new source and one filter for each of the four candidates.
   const auto pruned = associate(std::vector<float>(4, 1.0f), own, 81);
   for (int j = 0; j < 4; j++) EXPECT_GT(pruned[j][firstFilter + j], 0.99f) << j;
   // Strengths outside [0, 1] are taken at the nearest bound.
   const auto odd = associate(std::vector<float>{-3.0f, 7.0f, std::nanf("")}, {});
   // -3 counts as 0 and 7 as 1. NaN, which has no nearest bound, counts as 0 and so as a false
   // alarm.
   EXPECT_EQ(odd[0][falseAlarm], 1.0f);
   EXPECT_EQ(odd[1][newSource], 1.0f);
   EXPECT_EQ(odd[2][falseAlarm], 1.0f);
}

TEST(Mixture, SourcesGoAfterGapsThatGrowWithTheirHistory) {
   struct Case {
      int observed, since, strong, gap;
      bool gone;
   };
   // The rows come in pairs on either side of a limit: with no observed frame a source stays at 4
   // and goes at 5, with one it stays at 6 and goes at 7. In the rows with 8 observed frames the
   // outcome follows strong > gap.
   const Case cases[] = {
       {0, 4, 4, 30, false},  {0, 5, 5, 30, true},    {1, 6, 6, 30, false},  {1, 7, 7, 30, true},
       {3, 8, 8, 30, false},  {2, 9, 9, 30, true},    {7, 12, 12, 30, false}, {5, 13, 13, 30, true},
       {8, 29, 30, 30, false}, {8, 30, 31, 30, true}, {8, 25, 25, 25, false}, {8, 26, 26, 25, true},
   };
   for (const Case &c : cases)
      EXPECT_EQ(sourceGone(c.observed, c.since, c.strong, c.gap), c.gone)
          << c.observed << " " << c.since << " " << c.strong << " " << c.gap;
}

std::vector<Candidate> one(const Point &p, float strength) { return {{p, strength, 0.05f}}; }

TEST(Mixture, CertainCandidateStartsConfirmedFilterZero) {
   ParticleMixture mixture(200, 0.05f);
   const Point p{0.0f, 1.0f, 0.0f};
   // Strength 1 leaves no weight for a false alarm, so the new filter starts with existence 1.
   // This update only creates it; its own first update, and with it the confirmation, comes at
   // frame 1.
   mixture.update(one(p, 1.0f), 0);
   ASSERT_EQ(mixture.tracked().size(), 1u);
   const ParticleFilter &f = *mixture.tracked()[0];
   EXPECT_EQ(f.id, 0);
   EXPECT_EQ(f.existence, 1.0f);
   EXPECT_FALSE(f.confirmed);
   mixture.predict();
   mixture.resample();
   mixture.update(one(p, 1.0f), 1);
   EXPECT_TRUE(mixture.tracked()[0]->confirmed);
}

TEST(Mixture, UnheardFilterGoesInTheFifthUpdateAndIdsAreNotReused) {
   ParticleMixture mixture(100, 0.05f);
   // 0.97 is just enough to start a filter: 8.73e-5 / (8.73e-5 + 1.2e-4) is about 0.42, above 0.3.
   // The 0.01 used below starts none.
   mixture.update(one({1.0f, 0.0f, 0.0f}, 0.97f), 0);
   ASSERT_EQ(mixture.tracked().size(), 1u);
   // Weak candidates far away: no association above 0.1.
   for (int k = 1; k <= 5; k++) {
      mixture.predict();
      mixture.resample();
      mixture.update(one({-1.0f, 0.0f, 0.0f}, 0.01f), k);
      EXPECT_EQ(mixture.tracked().size(), k < 5 ? 1u : 0u) << k;
   }
   mixture.update(one({0.0f, 0.0f, 1.0f}, 0.97f), 6);
   ASSERT_EQ(mixture.tracked().size(), 1u);
   // The first filter had id 0 and is gone, yet its number is not given out again.
   EXPECT_EQ(mixture.tracked()[0]->id, 1);
}

// Runs a mixture over analysis frames of talkers; answers, per confirmed
// id, the frames it was reported and its squared errors (radians) to the
// nearest heard talker.
struct Track {
   int frames = 0;
   double squares = 0.0;
};

std::map<int, Track> track(const std::vector<Talker> &talkers, double seconds, unsigned seed) {
   std::mt19937 rng(seed);
   ParticleMixture mixture(1000, 0.05f);
   std::map<int, Track> tracks;
   const int frames = static_cast<int>(seconds * test::analysesPerSecond);
   for (int k = 0; k < frames; k++) {
      const std::vector<Candidate> c = test::candidateFrame(talkers, k, rng);
      mixture.predict();
      mixture.resample();
      mixture.update(c, k);
      for (const auto &f : mixture.tracked()) {
         // Unconfirmed filters are left out, so a short-lived false start adds no id to the
         // result.
         if (!f->confirmed) continue;
         const Point m = f->getStats();
         double best = 1e9;
         for (const Talker &s : talkers) {
            const Point p = s.at(k / test::analysesPerSecond);
            // Divides by the length of m only, as a mean of directions can be shorter than 1; p
            // has to be of unit length for this to be a cosine.
            const double dot = (m.x * p.x + m.y * p.y + m.z * p.z) / std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
            // Rounding can push the cosine just past 1, where acos would give NaN.
            best = std::min(best, std::acos(std::clamp(dot, -1.0, 1.0)));
         }
         tracks[f->id].frames++;
         tracks[f->id].squares += best * best;
      }
   }
   return tracks;
}

// Needs at least one frame, which holds for entries made by track, as it creates them while
// counting. A mean square of 0.01 gives 0.1 rad, about 5.7 degrees.
double rmsDegrees(const Track &t) { return std::sqrt(t.squares / t.frames) * 180.0 / M_PI; }

TEST(Tracking, MovingSourceKeepsOneId) {
   const auto tracks = track({{0.0, 20.0, 0.0, 1e9}}, 30.0, 1);
   // A track lost and found again would come back under a new id and add a second entry.
   ASSERT_EQ(tracks.size(), 1u);
   EXPECT_GT(tracks.begin()->second.frames, 440);
   EXPECT_LT(rmsDegrees(tracks.begin()->second), 5.0);
}

TEST(Tracking, TwoSourcesApartKeepTwoIds) {
   const auto tracks = track({{0.0, 0.0, 0.0, 1e9}, {90.0, 0.0, 0.0, 1e9}}, 30.0, 2);
   ASSERT_EQ(tracks.size(), 2u);
   for (const auto &[id, t] : tracks) {
      EXPECT_GT(t.frames, 440) << id;
      EXPECT_LT(rmsDegrees(t), 5.0) << id;
   }
}

TEST(Tracking, SilenceEndsATrackAndTheNextSourceIsNew) {
   // Heard for 5 s, silent for 2 s, then a talker elsewhere.
   const auto tracks = track({{30.0, 0.0, 0.0, 5.0}, {-60.0, 0.0, 7.0, 12.0}}, 12.0, 3);
   ASSERT_EQ(tracks.size(), 2u);
   EXPECT_EQ(tracks.begin()->first, 0);
   EXPECT_EQ(std::next(tracks.begin())->first, 1);
   // Fewer than 7 s of frames means that the first track did not last until the second talker
   // began at 7 s.
   EXPECT_LT(tracks.at(0).frames, 7.0 * test::analysesPerSecond);
}

}  // namespace
}  // namespace NV
