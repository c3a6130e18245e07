#ifndef NV_DSP_LTP_H
#define NV_DSP_LTP_H

#include <span>
#include <vector>

namespace NV::dsp {

// Long-term (pitch) prediction of x over lags first..last, the frame before
// supplying the samples before x[0] when previous is not empty. Refuses
// first < 8 (the sub-multiple search looks two lags below a quarter of the
// best), last past x, and a previous frame shorter than last.
struct PitchPredictor {
   float gain;
   int lag;
};
PitchPredictor longTermPredictor(std::span<const float> x, std::span<const float> previous, int first, int last);

// The lag T = floor(0.5 + filter[1]) of a [gain, lag] filter frame; refused
// unless the frame has two values and 0 <= T <= n.
int filterLag(std::span<const float> filter, std::size_t n);

// y[k] = x[k] + w s[k - T], s being x (the error filter, w = -g) or, when
// recursive, y itself (the synthesis filter, w = g); the values of s before
// the frame come from previous (or are absent).
void longTermFilter(std::span<const float> x, std::span<const float> previous, float weight, int lag,
                    bool recursive, std::span<float> y);

// A Hamming-windowed sinc low-pass of length taps, cut-off theta as a
// fraction of half the sampling rate, with unit DC gain; noDC subtracts a
// scaled window, highPass turns it into 1 - the low-pass.
std::vector<float> lowPassDesign(int length, double theta, bool noDC, bool highPass);

}  // namespace NV::dsp

#endif
