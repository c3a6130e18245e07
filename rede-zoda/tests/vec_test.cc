#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vec.h"

using namespace NV;

namespace {

// The fixed summation order, written out plainly: position i of every
// full block of four goes to partial sum i % 4, the leftovers to the first,
// then (s0 + s1) + (s2 + s3).
template <class Term>
float referenceSum(int n, Term term) {
   float s[4] = {0, 0, 0, 0};
   int blocked = n - n % 4;
   for (int i = 0; i < blocked; i++) s[i % 4] += term(i);
   for (int i = blocked; i < n; i++) s[0] += term(i);
   return (s[0] + s[1]) + (s[2] + s[3]);
}

std::vector<float> randomFloats(std::mt19937 &rng, int n, float low, float high) {
   std::uniform_real_distribution<float> value(low, high);
   std::vector<float> v(n);
   for (float &x : v) x = value(rng);
   return v;
}

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

}  // namespace

TEST(VecTest, ReductionsFollowTheFixedOrderToTheBit) {
   std::mt19937 rng(2024);
   for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 13, 100, 1001, 4099}) {
      // Wide ranges of magnitude, so that another order rounds differently.
      std::vector<float> x = randomFloats(rng, n, -1e4f, 1e4f);
      std::vector<float> y = randomFloats(rng, n, -1.0f, 1.0f);
      std::vector<float> w = randomFloats(rng, n, 0.0f, 100.0f);
      const float *px = x.data(), *py = y.data(), *pw = w.data();

      EXPECT_EQ(bits(vec_inner_prod(px, py, n)), bits(referenceSum(n, [&](int i) { return x[i] * y[i]; }))) << n;
      EXPECT_EQ(bits(vec_norm2(px, n)), bits(referenceSum(n, [&](int i) { return x[i] * x[i]; }))) << n;
      EXPECT_EQ(bits(vec_dist2(px, py, n)),
                bits(referenceSum(n, [&](int i) { return (x[i] - y[i]) * (x[i] - y[i]); })))
          << n;
      EXPECT_EQ(bits(vec_mahalanobis2(px, py, pw, n)),
                bits(referenceSum(n, [&](int i) { return (w[i] * (x[i] - y[i])) * (x[i] - y[i]); })))
          << n;
   }
}

TEST(VecTest, OrderIsObservable) {
   // In index order this sums to 1; in four lanes the ones are absorbed.
   float x[] = {1, 1e8f, 1, -1e8f, 1};
   float ones[] = {1, 1, 1, 1, 1};
   EXPECT_EQ(vec_inner_prod(x, ones, 5), 0.0f);

   float v[] = {1, 2, 3, 4, 5};
   EXPECT_EQ(vec_norm2(v, 5), 55.0f);
   EXPECT_EQ(vec_norm2(v, 0), 0.0f);
   EXPECT_EQ(vec_dist2(v, v, 5), 0.0f);
   EXPECT_EQ(vec_mahalanobis2(x, v, ones, 5), vec_dist2(x, v, 5));
}

TEST(VecTest, ElementWiseFunctions) {
   std::mt19937 rng(7);
   for (int n : {0, 3, 4, 9}) {
      std::vector<float> in = randomFloats(rng, n, 0.0f, 50.0f);
      std::vector<float> acc = randomFloats(rng, n, -5.0f, 5.0f);
      std::vector<float> out(n, -1.0f);
      const float a = 0.3f;

      vec_copy(in.data(), out.data(), n);
      EXPECT_EQ(out, in);
      vec_add_scal(a, in.data(), out.data(), n);
      for (int i = 0; i < n; i++) EXPECT_EQ(bits(out[i]), bits(in[i] + a));
      vec_mul_scal(a, in.data(), out.data(), n);
      for (int i = 0; i < n; i++) EXPECT_EQ(bits(out[i]), bits(in[i] * a));
      vec_sqrt(in.data(), out.data(), n);
      for (int i = 0; i < n; i++) EXPECT_EQ(bits(out[i]), bits(std::sqrt(in[i])));

      out = acc;
      vec_mul_and_add(a, in.data(), out.data(), n);
      for (int i = 0; i < n; i++) {
         float product = in[i] * a;  // rounded before the addition: no fused step
         EXPECT_EQ(bits(out[i]), bits(product + acc[i]));
      }
      out = acc;
      vec_mul_and_add(0.0f, in.data(), out.data(), n);
      EXPECT_EQ(out, acc);
   }
}

TEST(VecTest, ScalarHelpers) {
   EXPECT_EQ(sqr(3.0f), 9.0f);
   EXPECT_EQ(sqr(0.1), 0.1 * 0.1);
   EXPECT_EQ(NV::min(2, -3), -3);
   EXPECT_EQ(NV::min(2.5f, 1.5f), 1.5f);
   EXPECT_EQ(NV::max(2, -3), 2);
   EXPECT_EQ(NV::max(2.5f, 1.5f), 2.5f);
   // With a NaN the comparison is false and the second argument wins.
   EXPECT_EQ(NV::min(NAN, 1.0f), 1.0f);
   EXPECT_EQ(NV::max(NAN, 1.0f), 1.0f);
}
