// The bounds that let the nearest-mean search leave Gaussians out: they must
// hold for the distance as the search sums it, whatever the data, and stay
// tight enough on ordinary data to rule Gaussians out.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "distance_screen.h"

using namespace NV;

namespace {

struct ScreenCase {
   std::vector<float> x;
   std::vector<double> m, w;
};

// The distance as the search sums it: four running sums by element, the
// elements past the last multiple of four in the first, then paired.
double searchedDistance(const ScreenCase &c) {
   const unsigned n = static_cast<unsigned>(c.x.size());
   double s[4] = {};
   unsigned j = 0;
   for (; j + 4 <= n; j += 4)
      for (int i = 0; i < 4; i++) {
         const double d = static_cast<double>(c.x[j + i]) - c.m[j + i];
         s[i] += d * d * c.w[j + i];
      }
   for (; j < n; j++) {
      const double d = static_cast<double>(c.x[j]) - c.m[j];
      s[0] += d * d * c.w[j];
   }
   return (s[0] + s[1]) + (s[2] + s[3]);
}

// The expansion as the screen computes it, C in float from w m rounded to
// float; false when w m is not zero or a normal float, which the screen
// refuses.
bool expansion(const ScreenCase &c, double &a, double &rootP, double &rootQ) {
   double p = 0, q = 0;
   float cross = 0;
   for (std::size_t j = 0; j < c.x.size(); j++) {
      const double x = c.x[j], wm = c.w[j] * c.m[j];
      const float rounded = static_cast<float>(wm);
      if (rounded == 0 ? wm != 0 : !(std::fabs(rounded) >= FLT_MIN && std::fabs(rounded) <= FLT_MAX)) return false;
      p += c.w[j] * x * x;
      q += wm * c.m[j];
      cross += c.x[j] * rounded;
   }
   a = (p - 2.0 * cross) + q;
   rootP = std::sqrt(p);
   rootQ = std::sqrt(q);
   return std::isfinite(a) && std::fabs(a) <= kScreenCeiling;
}

// Cases of every kind: ordinary values, a frame almost on the mean (all of
// the expansion cancels), large and tiny scales (down to where squares and
// products underflow), zero weights, wide spreads of magnitude, and a zero
// mean or frame (no cross term, only the double margins count).
std::vector<ScreenCase> screenCases() {
   std::mt19937 gen(11);
   std::normal_distribution<double> normal(0, 1);
   std::uniform_real_distribution<double> unit(0, 1);
   std::vector<ScreenCase> all;
   for (unsigned n : {1u, 3u, 4u, 39u, 200u})
      for (int kind = 0; kind < 8; kind++)
         for (int round = 0; round < 300; round++) {
            ScreenCase c;
            const double scale = kind == 2 ? std::ldexp(1.0, static_cast<int>(unit(gen) * 120) - 60)
                                 : kind == 3 ? std::ldexp(1.0, -60 - static_cast<int>(unit(gen) * 20))
                                             : 1.0;
            for (unsigned j = 0; j < n; j++) {
               const double centre = kind == 1 ? 1e4 * normal(gen) : 10 * normal(gen);
               const float x = static_cast<float>(scale * (centre + normal(gen)));
               double m = scale * (centre + normal(gen));
               if (kind == 1) m = x + 1e-3 * normal(gen);
               double w = 0.2 + 4 * unit(gen);
               if (kind == 4 && unit(gen) < 0.3) w = 0;
               if (kind == 5) w = std::ldexp(1.0, static_cast<int>(unit(gen) * 40) - 20);
               c.x.push_back(kind == 7 ? 0.0f : x);
               c.m.push_back(kind == 6 ? 0.0 : m);
               c.w.push_back(w);
            }
            all.push_back(c);
         }
   return all;
}

TEST(DistanceScreen, BoundsHoldForTheSearchedDistance) {
   int checked = 0;
   for (const ScreenCase &c : screenCases()) {
      double a, rootP, rootQ;
      if (!expansion(c, a, rootP, rootQ)) continue;
      checked++;
      const DistanceScreen screen(static_cast<unsigned>(c.x.size()));
      const double spread = screen.spread(rootP, rootQ), d = searchedDistance(c);
      EXPECT_LE(d, screen.high(a, spread)) << c.x.size() << " " << a;
      // a > cut(v) must prove the distance above v: never so for v = d itself.
      EXPECT_LE(a, screen.cut(d, spread)) << c.x.size() << " " << a << " " << d;
   }
   EXPECT_GT(checked, 11000);
}

// On ordinary data the bounds lie within a hundred-thousandth of the
// distances' scale, so that Gaussians a little farther away are ruled out.
TEST(DistanceScreen, BoundsAreTightOnOrdinaryData) {
   std::mt19937 gen(3);
   std::normal_distribution<double> normal(0, 1);
   for (int round = 0; round < 200; round++) {
      ScreenCase c;
      for (int j = 0; j < 39; j++) {
         const double centre = 10 * normal(gen);
         c.x.push_back(static_cast<float>(centre + normal(gen)));
         c.m.push_back(centre + normal(gen));
         c.w.push_back(1.0);
      }
      double a, rootP, rootQ;
      ASSERT_TRUE(expansion(c, a, rootP, rootQ));
      const DistanceScreen screen(39);
      const double spread = screen.spread(rootP, rootQ), scale = (rootP + rootQ) * (rootP + rootQ);
      EXPECT_LT(screen.high(a, spread) - a, 1e-5 * scale);
      EXPECT_LT(screen.cut(a, spread) - a, 1e-5 * scale);
   }
}

}  // namespace
