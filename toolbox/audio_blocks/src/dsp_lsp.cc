/*
 * Converts predictors to line-spectral pairs and back. The forward direction builds the sum and
 * difference polynomials, folds them into Chebyshev series and walks down from x = 1, looking for
 * their roots in turn. The backward direction runs an impulse through cascaded second-order
 * sections made from the pairs. A separate function spaces out pairs given in radians.
 */
#include "dsp_lsp.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <string>

#include "dsp_check.h"

namespace NV::dsp {

namespace {

void requireOrder(int p, int minimum) {
   if (p < minimum || p > kMaxLspOrder)
      refuse("Order " + std::to_string(p) + " outside " + std::to_string(minimum) + " to " +
             std::to_string(kMaxLspOrder));
}

}  // namespace

// Builds T_i from T_i = 2x T_(i-1) - T_(i-2). The order is not checked here; p above kMaxLspOrder
// would overrun t.
float chebPolyEva(const float *coef, float x, int p) {
   const int m = p / 2;
   std::array<float, kMaxLspOrder / 2 + 1> t{};
   t[0] = 1.0f;
   if (m >= 1) t[1] = x;
   for (int i = 2; i <= m; ++i) t[i] = (x + x) * t[i - 1] - t[i - 2];
   float sum = 0.0f;
   for (int i = 0; i <= m; ++i) sum += coef[m - i] * t[i];
   return sum;
}

int lpcToLsp(std::span<const float> a, std::span<float> x, int nb, float delta) {
   const int p = static_cast<int>(a.size()) - 1;
   requireOrder(p, 0);
   const int m = p / 2;
   std::array<float, kMaxLspOrder / 2 + 1> sum{}, difference{};
   sum[0] = difference[0] = 1.0f;
   for (int i = 1; i <= m; ++i) {
      // Divides the trivial root at z = -1 out of the sum polynomial, and below the one at z = 1
      // out of the difference. For a = 1, -0.5, 0 this gives sum[1] = -1.5 and difference[1] =
      // 0.5, with roots x = 0.75 and -0.25.
      sum[i] = a[i] + a[p + 1 - i] - sum[i - 1];
      difference[i] = a[i] - a[p + 1 - i] + difference[i - 1];
   }
   // Mirrored coefficients pair up into two cosines, while the middle one, at m, counts once. This
   // must follow the recursion above, which needs the undoubled values.
   for (int i = 0; i < m; ++i) {
      sum[i] *= 2;
      difference[i] *= 2;
   }
   std::fill(x.begin(), x.begin() + p, -1.0f);
   float xl = 1.0f, xr = 0.0f;
   int roots = 0;
   // The roots of the two polynomials alternate, so each search starts at the root just found.
   // Once xr has passed -1, later positions keep their -1. delta must be positive or the walk
   // never ends.
   for (int j = 0; j < p; ++j) {
      const float *poly = j % 2 ? difference.data() : sum.data();
      float pl = chebPolyEva(poly, xl, p);
      bool found = false;
      while (!found && xr >= -1.0f) {
         xr = xl - delta;
         const float pr = chebPolyEva(poly, xr, p);
         if (pr * pl < 0.0f) {
            ++roots;
            float xm = 0.0f;
            // With delta = 0.02 and nb = 4, xm ends within 0.02 / 32 = 0.000625 of the crossing.
            for (int k = 0; k <= nb; ++k) {
               xm = (xl + xr) / 2;
               const float pm = chebPolyEva(poly, xm, p);
               if (pm * pl > 0.0f) {
                  pl = pm;
                  xl = xm;
               } else {
                  xr = xm;
               }
            }
            x[j] = xm;
            xl = xm;
            found = true;
         } else {
            pl = pr;
            xl = xr;
         }
      }
   }
   return roots;
}

void lspToLpc(std::span<const float> x, std::span<float> a) {
   const int p = static_cast<int>(x.size());
   requireOrder(p, 2);
   const int m = p / 2;
   std::array<float, 4 * (kMaxLspOrder / 2) + 2> w{};
   float in1 = 1.0f, in2 = 1.0f;
   // Step j yields coefficient j of the impulse response. For x = 0.75, -0.25 the outputs are 1,
   // -0.5, 0.
   for (int j = 0; j <= p; ++j) {
      for (int i = 0; i < m; ++i) {
         float *s = &w[4 * i];
         const float out1 = in1 - 2 * x[2 * i] * s[0] + s[1];
         const float out2 = in2 - 2 * x[2 * i + 1] * s[2] + s[3];
         s[1] = s[0];
         s[3] = s[2];
         s[0] = in1;
         s[2] = in2;
         in1 = out1;
         in2 = out2;
      }
      // Restores the factors 1 + z^-1 and 1 - z^-1 that lpcToLsp divided out; the mean of both
      // branches is the predictor.
      const float out1 = in1 + w[4 * m];
      const float out2 = in2 - w[4 * m + 1];
      a[j] = 0.5f * (out1 + out2);
      w[4 * m] = in1;
      w[4 * m + 1] = in2;
      in1 = in2 = 0.0f;
   }
}

}  // namespace NV::dsp

extern "C" void lsp_enforce_margin(float *lsp, int len, float margin) {
   if (len < 1) return;
   // The ends are settled first because the loop measures against them and leaves them alone.
   if (lsp[0] < margin) lsp[0] = margin;
   if (lsp[len - 1] > std::numbers::pi - margin) lsp[len - 1] = static_cast<float>(std::numbers::pi - margin);
   for (int i = 1; i < len - 1; ++i) {
      if (lsp[i] < lsp[i - 1] + margin) lsp[i] = lsp[i - 1] + margin;
      // Moves halfway towards the allowed place: 0.95 below 1.0 with margin 0.1 becomes 0.925.
      if (lsp[i] > lsp[i + 1] - margin) lsp[i] = 0.5f * (lsp[i] + lsp[i + 1] - margin);
   }
}
