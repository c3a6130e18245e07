#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "pf_space.h"
#include "pf_sphere.h"

namespace NV {
namespace {

TEST(ParticleRandom, StartsAtTheSameDrawsInEveryProcess) {
   ParticleRandom fresh;
   ParticleRandom::Draws draws = fresh.draws();
   EXPECT_FLOAT_EQ(draws.ran(), 0.13522899f);
   EXPECT_FLOAT_EQ(draws.ran(), 0.90389276f);
}

// Each family's generator is its own: however much the direction trackers
// draw, the first 3-D draw of a process is the generator's first. Runs in a
// process of its own, started afresh.
TEST(ParticleRandomDeathTest, FamiliesDrawIndependently) {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
       {
          {
             ParticleRandom::Draws sphere = SphereModel::random().draws();
             for (int i = 0; i < 5; i++) sphere.ran();
          }
          const float first = SpaceModel::random().draws().ran();
          std::exit(first == 0.13522899f ? 0 : 1);
       },
       ::testing::ExitedWithCode(0), "");
}

TEST(ParticleRandom, NormalDrawsAreStandard) {
   ParticleRandom generator;
   ParticleRandom::Draws draws = generator.draws();
   double sum = 0.0, squares = 0.0;
   const int n = 200000;
   for (int i = 0; i < n; i++) {
      const double v = draws.randn();
      sum += v;
      squares += v * v;
   }
   EXPECT_NEAR(sum / n, 0.0, 0.01);
   EXPECT_NEAR(squares / n, 1.0, 0.02);
   for (float s : {0.001f, 0.25f, 0.5f, 0.7071f, 0.999f}) EXPECT_NEAR(tableLog(s), std::log(s), 0.004) << s;
}

TEST(ParticleFilter, LikelihoodMixesThreeWidths) {
   struct Case {
      float u, narrow;
      double want;
   };
   const Case cases[] = {
       {0.0f, 1.0f, 1.0},
       {-1.0f, 1.0f, 0.8 * std::exp(-4.0) + 0.18 * std::exp(-0.4) + 0.02 * std::exp(-0.1)},
       {-1.0f, 0.2f, 0.16 * std::exp(-4.0) + 0.18 * std::exp(-0.4) + 0.02 * std::exp(-0.1)},
       {-69.9f, 1.0f, 0.02 * std::exp(-6.99) + 0.18 * std::exp(-27.96)},
       {-70.0f, 1.0f, 1e-30},
       {-1e6f, 1.0f, 1e-30},
   };
   for (const Case &c : cases) EXPECT_NEAR(likelihood(c.u, c.narrow), c.want, 1e-6 * c.want) << c.u;
}

TEST(ParticleFilter, StartsEvenlyWeightedAroundItsPosition) {
   const Point p{0.6f, 0.8f, 0.0f};
   ParticleFilter f(p, 0.05f, 1000, 0.7f, 12);
   double sx = 0.0, sxx = 0.0;
   int still = 0;
   for (const Particle &q : f.particles) {
      EXPECT_EQ(q.weight, 0.001f);
      EXPECT_EQ(q.history[0].x, p.x);  // the history keeps the unperturbed position
      sx += q.position.x - p.x;
      sxx += (q.position.x - p.x) * (q.position.x - p.x);
      still += q.state == 0;
      if (q.state == 0) EXPECT_EQ(q.velocity.x, 0.0f);
   }
   EXPECT_NEAR(std::sqrt(sxx / 1000.0), 0.05, 0.005);
   EXPECT_NEAR(still, 200, 50);
   EXPECT_EQ(f.existence, 0.7f);
   EXPECT_EQ(f.activeProbability, 0.7f);
   EXPECT_EQ(f.minimalSpread, 0.05f * 0.05f);
   // Even weights: resampling leaves the cloud as it is.
   const std::vector<Particle> before = f.particles;
   f.resample();
   for (std::size_t k = 0; k < before.size(); k++) EXPECT_EQ(f.particles[k].position.x, before[k].position.x);
}

// Existence after updates whose associations sum to the given values, and
// whether the filter is then confirmed.
TEST(ParticleFilter, ExistenceAndConfirmationFollowTheAssociations) {
   struct Step {
      float s;
      float existence;
      bool confirmed;
   };
   struct Case {
      const char *name;
      float e0;
      std::vector<Step> steps;
   };
   const float e1 = 0.5f + 0.5f * (0.2f * 0.5f / 0.6f);
   const Case cases[] = {
       {"unobserved decays", 0.5f, {{0.0f, 0.2f * 0.5f / 0.6f, false}}},
       {"certain from the start is confirmed at once", 1.0f, {{0.0f, 1.0f, true}}},
       {"observed rises", 0.5f, {{0.5f, e1, false}}},
       // Above 0.98 after the first update, confirmed only by the second.
       {"confirmed one update late", 0.9f, {{1.0f, 1.0f, false}, {0.0f, 1.0f, true}, {0.0f, 1.0f, true}}},
   };
   const Point p{1.0f, 0.0f, 0.0f};
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      ParticleFilter f(p, 0.05f, 50, c.e0, 0);
      for (const Step &step : c.steps) {
         // One observation, at the filter, carrying all of s.
         const Point o[] = {p};
         const float share[] = {step.s};
         const float sigma[] = {0.05f};
         f.update(o, share, sigma, 1);
         EXPECT_NEAR(f.existence, step.existence, 1e-6);
         EXPECT_EQ(f.confirmed, step.confirmed);
      }
   }
}

TEST(ParticleFilter, UnassociatedUpdateKeepsTheWeightsAndCounts) {
   ParticleFilter f({0.0f, 1.0f, 0.0f}, 0.05f, 100, 0.5f, 0);
   const Point o[] = {{1.0f, 0.0f, 0.0f}};
   const float none[] = {0.0f};
   const float sigma[] = {0.05f};
   for (int i = 1; i <= 3; i++) {
      f.update(o, none, sigma, i);
      for (const Particle &q : f.particles) EXPECT_NEAR(q.weight, 0.01f, 1e-7);
      EXPECT_EQ(f.sinceObserved, i);
      EXPECT_EQ(f.sinceStrong, i);
      EXPECT_EQ(f.observedFrames, 0);
   }
   const float weak[] = {0.2f};  // observed, not strongly
   f.update(o, weak, sigma, 4);
   EXPECT_EQ(f.sinceObserved, 0);
   EXPECT_EQ(f.sinceStrong, 4);
   EXPECT_EQ(f.observedFrames, 1);
}

TEST(ParticleFilter, ObservationDrawsTheWeightAndResamplingEvensIt) {
   const Point p{1.0f, 0.0f, 0.0f};
   ParticleFilter f(p, 0.1f, 1000, 0.5f, 0);
   const Point o[] = {{0.95f, 0.3f, 0.0f}};
   const float all[] = {1.0f};
   const float sigma[] = {0.05f};
   f.update(o, all, sigma, 1);
   float squares = 0.0f, nearest = 0.0f;
   for (const Particle &q : f.particles) {
      squares += q.weight * q.weight;
      nearest = std::max(nearest, q.weight);
   }
   ASSERT_LE(1.0f / (1000.0f * squares), 0.6f);
   f.resample();
   double y = 0.0;
   for (const Particle &q : f.particles) {
      EXPECT_NEAR(q.weight, 0.001f, 1e-7);
      y += q.position.y;
   }
   // The new cloud leans towards the observation.
   EXPECT_GT(y / 1000.0, 0.1);
}

// updateWeight puts the likelihood in place of the weight, whatever it
// was; print gives each particle's fields on a line of its own.
template <class Filter>
void expectWeighedAndPrinted() {
   Filter f({1.0f, 0.5f, -0.25f}, 0.0f, 2, 0.5f, 0);
   f.particles[0].velocity = {-1.0f, 0.0f, 0.5f};
   auto &q = f.particles[1];
   q.velocity = {0.0f, 0.125f, 2.0f};
   const Point o{0.9f, 0.6f, -0.2f};
   q.updateWeight(o, 20.0f);
   EXPECT_EQ(q.weight, q.prob(o, 20.0f));
   EXPECT_LT(q.weight, 0.5f);
   q.updateWeight({1.0f, 0.5f, -0.25f}, 20.0f);
   EXPECT_EQ(q.weight, 1.0f);
   testing::internal::CaptureStdout();
   f.print();
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 0.5 -0.25 -1 0 0.5 0.5\n1 0.5 -0.25 0 0.125 2 1\n");
}

TEST(ParticleFilter, WeighsByOneObservationAndPrintsItsParticles) {
   expectWeighedAndPrinted<ParticleFilter>();
   expectWeighedAndPrinted<Particle3DFilter>();
}

TEST(ParticleFilter, PredictionKeepsDirectionsNearTheSphere) {
   ParticleFilter f({0.0f, 0.0f, 1.0f}, 0.05f, 500, 0.5f, 0);
   for (int step = 0; step < 200; step++) f.predict();
   for (const Particle &q : f.particles) {
      const Point &p = q.position;
      EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0, 0.02);
      EXPECT_NEAR(p.x * q.velocity.x + p.y * q.velocity.y + p.z * q.velocity.z, 0.0, 0.02);
   }
}

TEST(Particle3D, RangeWeakensOnlyTheNarrowComponent) {
   const Particle3D at({0.0f, 1.0f, -1.0f});
   // The same distance from the origin: the direction form alone.
   const Point same{1.0f, 0.0f, -1.0f};
   const float g = std::sqrt(2.001f);
   const float d2 = std::pow(1.0f / g, 2.0f) * 2.0f;
   EXPECT_NEAR(at.prob(same, 2.0f), likelihood(-4.0f * d2), 1e-6);
   // Far further away in the same direction: the narrow component at a fifth.
   const Point far{0.0f, 30.0f, -30.0f};
   EXPECT_NEAR(at.prob(far, 20.0f), likelihood(0.0f, 0.2f), 1e-3);
   // The filter scales by 1 / sigma.
   EXPECT_FLOAT_EQ(Particle3DFilter({0.0f, 1.0f, -1.0f}, 0.0f, 1, 1.0f, 0).prob(far, 0.05f), at.prob(far, 20.0f));
}

TEST(Particle3D, ReportsWhereItWasTwelveStepsBefore) {
   const Point p{0.3f, 0.2f, -1.0f};
   Particle3DFilter f(p, 0.05f, 200, 0.5f, 0);
   const Point o[] = {p};
   const float share[] = {0.0f};
   const float sigma[] = {0.05f};
   for (int step = 1; step <= 12; step++) {
      f.predict();
      f.update(o, share, sigma, step);
      EXPECT_NEAR(f.getStats().x, p.x, 1e-6) << step;
   }
   // From the 13th prediction on, the oldest entry is the first predicted
   // position of each particle.
   std::vector<Point> firstPredicted;
   for (const Particle3D &q : f.particles) firstPredicted.push_back(q.history[0]);
   f.predict();
   f.update(o, share, sigma, 13);
   double x = 0.0;
   for (const Point &q : firstPredicted) x += q.x;
   EXPECT_NEAR(f.getStats().x, x / 200.0, 1e-4);
}

}  // namespace
}  // namespace NV
