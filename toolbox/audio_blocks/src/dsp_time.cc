/*
 * Computes lag products, a mean nearest-neighbour distance and element-wise medians over a window
 * of frames. The three kernels share no state: each first refuses an empty window or a frame too
 * short for it, so that the loops after the checks can index the frames' data directly.
 */
#include "dsp_time.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp_check.h"
#include "vec.h"

namespace NV::dsp {

namespace {

void requireFrames(Window window, std::size_t n, const char *message) {
   for (std::span<const float> f : window) require(f.size() >= n, message);
}

}  // namespace

void lagProducts(Window window, int n, std::span<float> out) {
   require(n >= 0 && out.size() == window.size() && !window.empty(), "Bad window for lag products");
   requireFrames(window, static_cast<std::size_t>(n), "Input frame shorter than INPUTLENGTH");
   // out[0] is the oldest frame's inner product with itself, its energy.
   for (std::size_t h = 0; h < window.size(); ++h) out[h] = vec_inner_prod(window[0].data(), window[h].data(), n);
}

float meanNearestDistance(Window window) {
   require(!window.empty(), "Empty window");
   const std::size_t n = window.back().size();
   requireFrames(window, n, "Input frame shorter than the newest frame");
   const std::size_t count = window.size();
   // Starting at the largest float lets the first finite distance below it replace the entry.
   std::vector<float> nearest(count, std::numeric_limits<float>::max());
   for (std::size_t i = 0; i < count; ++i)
      for (std::size_t j = i + 1; j < count; ++j) {
         // The distance is symmetric, so one measurement per pair serves both frames. A NaN
         // distance fails both comparisons and leaves the minima as they were.
         const float dd = vec_dist2(window[i].data(), window[j].data(), static_cast<int>(n));
         if (nearest[i] > dd) nearest[i] = dd;
         if (nearest[j] > dd) nearest[j] = dd;
      }
   float sum = 0.0f;
   for (float d : nearest) sum += d;
   return sum / static_cast<float>(count);
}

namespace {

// Reorders values in place and needs at least one of them. Of 4 sorted values it averages those at
// 1 and 2; of 5 it returns the one at 2.
float median(std::span<float> values) {
   // A strict order even with NaNs: a plain < would let the sort run off the
   // range.
   std::sort(values.begin(), values.end(), [](float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
   const std::size_t m = values.size();
   if (m % 2 == 1) return values[(m - 1) / 2];
   return (values[m / 2 - 1] + values[m / 2]) * 0.5f;
}

}  // namespace

void windowMedian(Window window, std::span<float> out) {
   require(!window.empty(), "Empty window");
   requireFrames(window, out.size(), "Input frame shorter than LENGTH");
   std::vector<float> values(window.size());
   for (std::size_t k = 0; k < out.size(); ++k) {
      // Refilled for every k, because median leaves the previous column sorted.
      for (std::size_t i = 0; i < window.size(); ++i) values[i] = window[i][k];
      out[k] = median(values);
   }
}

}  // namespace NV::dsp
