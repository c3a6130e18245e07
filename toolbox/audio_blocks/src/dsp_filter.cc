/*
 * Filters a signal block by block; the caller passes in the neighbouring blocks, so nothing is
 * kept between calls. Both filters check sizes first, which bounds the indices in the loops below,
 * then add the neighbours' terms before those of the block itself. Sums are single precision, so
 * reordering the terms can change the last bits of a result.
 */
#include "dsp_filter.h"

#include <algorithm>
#include <string>

#include "dsp_check.h"

namespace NV::dsp {

namespace {

void requireNeighbour(std::span<const float> frame, std::size_t n) {
   if (!frame.empty() && frame.size() != n)
      refuse("Neighbouring frames differ in length: " + std::to_string(frame.size()) + " and " + std::to_string(n));
}

}  // namespace

void firBlock(std::span<const float> x, std::span<const float> previous, std::span<const float> next,
              std::span<const float> h, int advance, std::span<float> y) {
   const int n = static_cast<int>(x.size());
   const int taps = static_cast<int>(h.size());
   require(advance >= 0 && advance <= n, "NONCAUSAL reaches past the next frame");
   // The earliest sample read is previous[n + advance - taps + 1], so this bound keeps that index
   // from falling below 0.
   if (taps - advance - 1 > n)
      refuse("Filter of " + std::to_string(taps) + " taps reaches past the previous frame of " + std::to_string(n));
   requireNeighbour(previous, x.size());
   requireNeighbour(next, x.size());
   std::fill(y.begin(), y.end(), 0.0f);
   // With n = 4, taps = 3 and advance = 1, only y[0] reaches back, for h[2] * previous[3], and
   // only y[3] reaches forward, for h[0] * next[0].
   if (!previous.empty())
      for (int j = 0; j <= taps - advance - 2; ++j)
         for (int m = advance + j + 1; m < taps; ++m) y[j] += h[m] * previous[n + j + advance - m];
   if (!next.empty())
      for (int i = n - advance; i < n; ++i)
         for (int m = 0; i + advance - m >= n && m < taps; ++m) y[i] += h[m] * next[i + advance - m - n];
   for (int i = 0; i < n; ++i)
      for (int s = std::min(i + advance, n - 1); s >= std::max(0, i + advance - taps + 1); --s)
         y[i] += h[i + advance - s] * x[s];
}

void iirBlock(std::span<const float> x, std::span<const float> previous, std::span<const float> a,
              std::span<float> y) {
   const int n = static_cast<int>(x.size());
   const int order = static_cast<int>(a.size());
   if (order < 1 || order > n + 1)
      refuse("Filter of " + std::to_string(order) + " coefficients for a frame of " + std::to_string(n));
   requireNeighbour(previous, x.size());
   std::copy(x.begin(), x.end(), y.begin());
   if (!previous.empty())
      for (int j = 0; j <= order - 2; ++j)
         for (int m = j + 1; m < order; ++m) y[j] = y[j] - a[m] * previous[n + j - m];
   // i must rise: y[i - m] needs its own feedback in place before y[i] uses it.
   for (int i = 0; i < n; ++i)
      for (int m = 1; m <= std::min(i, order - 1); ++m) y[i] = y[i] - a[m] * y[i - m];
   for (float &v : y) v = v / a[0];
}

void addScaled(std::span<float> y, std::span<const float> x, float gain) {
   for (std::size_t i = 0; i < y.size(); ++i) y[i] = y[i] + gain * x[i];
}

}  // namespace NV::dsp
