#include "loc_window.h"

#include <cmath>

namespace NV {

namespace {

// b(x)^2 of the rising quarter, rounded to float: the product with the
// constant in single precision, the rest in double.
float risingSquare(float x) {
   const float angle = 1.9979f * x;
   const double b = 0.5 - 0.5 * std::cos(static_cast<double>(angle));
   return static_cast<float>(b * b);
}

}  // namespace

void conj_window(float *w, int n) {
   for (int i = 0; i < n; i++) {
      const float a = static_cast<float>(i) * 4.0f / static_cast<float>(n);
      float power;
      if (a < 1.0f)
         power = risingSquare(a);
      else if (a < 2.0f)
         power = 1.0f - risingSquare(2.0f - a);
      else if (a < 3.0f)
         power = 1.0f - risingSquare(a - 2.0f);
      else
         power = risingSquare(4.0f - a);
      w[i] = std::sqrt(power);
   }
}

}  // namespace NV
