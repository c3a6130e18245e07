#ifndef NV_DSP_FILTER_H
#define NV_DSP_FILTER_H

#include <span>

namespace NV::dsp {

// y[i] = sum_m h[m] x[i + advance - m] over a block x of n samples, the
// samples before it read from previous and those after it from next (each
// empty when absent: its samples count as 0). The filter may reach at most
// one block on each side: 0 <= advance <= n and h.size() - advance - 1 <= n;
// previous and next, when given, hold n samples. y holds n values.
void firBlock(std::span<const float> x, std::span<const float> previous, std::span<const float> next,
              std::span<const float> h, int advance, std::span<float> y);

// The all-pole filter y[i] = (x[i] - sum_{m>=1} a[m] y[i-m]) / a[0] over a
// block, previous holding the filter's output for the block before (empty
// at the start). a holds 1 to n + 1 values; previous, when given, n.
// Within the block the recursion runs on undivided values, the previous
// block contributes its final ones.
void iirBlock(std::span<const float> x, std::span<const float> previous, std::span<const float> a,
              std::span<float> y);

// y[i] += gain * x[i] for the y.size() first values.
void addScaled(std::span<float> y, std::span<const float> x, float gain);

}  // namespace NV::dsp

#endif
