#ifndef NV_DISTANCE_SCREEN_H
#define NV_DISTANCE_SCREEN_H

#include <cmath>

namespace NV {

// Bounds on a weighted squared distance D = sum of w_j (x_j - m_j)^2 over n
// elements, every w_j >= 0 and x_j a float, as double arithmetic sums it
// term by term (a subtraction and two products per term, additions in any
// order), found from its expansion a = (P - 2C) + Q. P = sum w x^2 and
// Q = sum w m^2 are computed in double, C = sum x (w m) in float from w m
// rounded to float (zero or a normal float), each in any order; C costs a
// product and an addition per element, eight to a vector.
//
// P and Q are within (n + 2) units of rounding (u = 2^-53) of themselves, C
// within (n + 2) float units (2^-24) of the sum of its terms' magnitudes,
// which is at most sqrt(P Q) (Cauchy and Schwarz); so a is within about
// (n + 2) u (sqrt P + sqrt Q)^2 + 2 (n + 2) 2^-24 sqrt(P Q) of the true
// distance. The term-by-term sum of non-negative terms is within (n + 5) u
// of it relatively. Every margin is taken four times over, which also covers
// the few roundings of the bounds themselves, and the `tiny` terms cover
// what underflow can lose. The bounds hold while every value is finite, the
// distance far below overflow (kScreenCeiling) and no square of a difference
// overflows in the term-by-term sum (means within kScreenMean of zero).
constexpr double kScreenCeiling = 0x1p1000, kScreenMean = 0x1p500;

class DistanceScreen {
 public:
   explicit DistanceScreen(unsigned n)
       : k(4.0 * (n + 8) * 0x1p-53), kFloat(4.0 * (n + 8) * 0x1p-24), tiny((n + 8) * 0x1p-140) {}

   // How far a may lie from D for a frame of root rootP = sqrt P and any
   // mean whose root of Q is at most rootQ.
   double spread(double rootP, double rootQ) const {
      const double s = rootP + rootQ;
      return k * s * s + 2.0 * kFloat * rootP * rootQ + tiny;
   }
   // At least D.
   double high(double a, double spread) const { return (a + spread) * (1.0 + k) + tiny; }
   // A value of a above which D is surely above v.
   double cut(double v, double spread) const {
      const double t = (v + tiny) / (1.0 - k) + spread;
      return t + (std::fabs(v) + spread) * 0x1p-48 + tiny;
   }

 private:
   double k, kFloat, tiny;
};

}  // namespace NV

#endif
