/*
 * Cuts, pads, joins and crossfades sample frames by index arithmetic on spans. The free functions
 * keep no state: they check a frame's length before reading it and write into an output the caller
 * has sized. Reframer does carry samples between calls: feed appends input, take copies out one
 * frame and moves on by the advance, and the caller feeds for as long as wantsInput says so.
 */
#include "dsp_assembly.h"

#include <algorithm>
#include <cmath>

#include "dsp_check.h"

namespace NV::dsp {

void overlapFrame(Neighbour prev, std::span<const float> cur, std::span<const float> next, std::span<float> out) {
   const std::size_t n = cur.size(), total = out.size();
   require(n <= total, "Input frame longer than OUTPUTLENGTH");
   // An odd surplus gives its extra sample to the next side: 10 outputs around a 7-sample frame
   // make h1 = 1 and h2 = 2.
   const std::size_t h1 = (total - n) / 2, h2 = total - n - h1;
   require(next.size() >= h2, "Next frame too short");
   std::fill(out.begin(), out.end(), 0.0f);
   if (prev) {
      // The offset n - h1 is unsigned and would wrap if cur were shorter than h1: n = 2 with total
      // = 8 gives h1 = 3 and is refused.
      require(prev->size() >= n && n >= h1, "Previous frame too short");
      std::copy_n(prev->begin() + (n - h1), h1, out.begin());
   }
   std::copy_n(next.begin(), h2, out.begin() + (total - h2));
   std::copy(cur.begin(), cur.end(), out.begin() + h1);
}

void overlapAdd(Neighbour prev, std::span<const float> cur, std::span<const float> next, std::span<float> out) {
   const std::size_t n = cur.size(), m = n / 2;
   // For n = 8 the output is cur[2..5], with prev[6..7] added to its first two values and
   // next[0..1] to its last two. For n = 7, m = 3 and d1 = d2 = 2, so the middle value receives
   // both.
   const std::size_t d1 = (n - m) / 2, d2 = n - m - d1;
   require(out.size() == m, "Output frame is not half the input");
   // A single sample has no middle for the next frame's head to land on.
   require(d2 <= m, "Input frame too short to overlap-add");
   require(next.size() >= d2, "Next frame too short");
   if (prev) require(prev->size() >= n, "Previous frame too short");
   std::copy_n(cur.begin() + d1, m, out.begin());
   if (prev)
      for (std::size_t j = 0; j < d1; ++j) out[j] = (*prev)[n - d1 + j] + out[j];
   for (std::size_t j = 0; j < d2; ++j) out[m - d2 + j] = next[j] + out[m - d2 + j];
}

void packFrames(std::size_t missing, std::span<const std::span<const float>> frames, std::size_t length,
                std::span<float> out) {
   require(out.size() == (missing + frames.size()) * length, "Output frame does not fit the frames");
   std::fill_n(out.begin(), missing * length, 0.0f);
   auto w = out.begin() + static_cast<std::ptrdiff_t>(missing * length);
   for (std::span<const float> f : frames) {
      require(f.size() >= length, "Input frame shorter than LENGTH");
      w = std::copy_n(f.begin(), length, w);
   }
}

void delayFrame(Neighbour prev, Neighbour cur, std::size_t r, std::span<float> out) {
   const std::size_t n = out.size();
   require(r <= n, "Delay remainder outside the frame");
   for (const Neighbour &f : {prev, cur})
      if (f) require(f->size() >= n, "Input frame shorter than LENGTH");
   // With n = 5 and r = 2 the output is prev[3..4] followed by cur[0..2]; r = n takes the whole of
   // prev and nothing of cur.
   if (prev)
      std::copy_n(prev->begin() + (n - r), r, out.begin());
   else
      std::fill_n(out.begin(), r, 0.0f);
   if (cur)
      std::copy_n(cur->begin(), n - r, out.begin() + r);
   else
      std::fill(out.begin() + r, out.end(), 0.0f);
}

std::vector<float> periodicHann(std::size_t n) {
   std::vector<float> w(n);
   // Dividing by n rather than n - 1 leaves out the closing zero: n = 4 gives 0, 0.5, 1, 0.5.
   for (std::size_t i = 0; i < n; ++i)
      w[i] = static_cast<float>(0.5 +
                                (-0.5) * std::cos(static_cast<double>(i) * 6.283185307179586 / static_cast<double>(n)));
   return w;
}

void smoothAdd(std::span<const float> left, std::span<const float> center, std::span<const float> right,
               std::span<const float> w, std::span<float> out) {
   const std::size_t n = w.size(), h = n / 2;
   require(out.size() == n, "Output frame differs from the window");
   require(center.size() >= n, "CENTER frame shorter than LENGTH");
   require(right.size() >= n, "RIGHT frame shorter than LENGTH");
   require(left.size() >= h, "LEFT frame shorter than half of LENGTH");
   for (std::size_t i = 0; i < n; ++i) out[i] = w[i] * center[i];
   // The first half is summed in double, the second in float: stored
   // results depend on the rounding of each.
   for (std::size_t j = 0; j < h; ++j)
      out[j] = static_cast<float>(static_cast<double>(left[j]) * (1.0 - static_cast<double>(w[j])) +
                                  static_cast<double>(out[j]));
   // For odd n the middle sample falls in this half: n = 5 gives h = 2, so index 2 is blended with
   // right.
   for (std::size_t k = h; k < n; ++k) out[k] = right[k] * (1.0f - w[k]) + out[k];
}

void Reframer::feed(std::span<const float> x) {
   // A gap can span several inputs: with skip = 5 and frames of 3, the first is dropped whole and
   // the second loses 2 samples.
   const std::size_t dropped = std::min(skip, x.size());
   skip -= dropped;
   x = x.subspan(dropped);
   // The buffer only grows; held, not carry.size(), says how many samples are valid.
   if (carry.size() < held + x.size()) carry.resize(held + x.size());
   std::copy(x.begin(), x.end(), carry.begin() + static_cast<std::ptrdiff_t>(held));
   held += x.size();
}

void Reframer::take(std::span<float> out) {
   require(out.size() == length && held >= length, "Reframer has not enough samples");
   std::copy_n(carry.begin(), length, out.begin());
   if (held >= advance) {
      // The ranges may overlap, which a forward copy allows because the destination starts first.
      std::copy(carry.begin() + static_cast<std::ptrdiff_t>(advance), carry.begin() + static_cast<std::ptrdiff_t>(held),
                carry.begin());
      held -= advance;
   } else {
      // The next frame starts past what has arrived: drop the gap on input.
      skip = advance - held;
      // Cleared last because skip needs the old count: advance 6 with 5 samples held leaves 1 to
      // drop.
      held = 0;
   }
}

}  // namespace NV::dsp
