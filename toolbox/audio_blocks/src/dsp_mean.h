#ifndef NV_DSP_MEAN_H
#define NV_DSP_MEAN_H

#include <span>

namespace NV::dsp {

// Running means of feature vectors, for mean subtraction. Every span passed
// with a frame must be at least as long as `sum` or `mean`; only that many
// leading elements are read.

// The per-frame decay of the sliding window's exponential weighting.
constexpr double kWindowDecay = 0.99999;

// The weights of a window reaching `reach` frames around the current one (look
// back plus look ahead): the weight a frame has reached when it leaves,
// kWindowDecay^reach, and the mean of the weights kWindowDecay^0 to
// kWindowDecay^reach.
struct WindowWeights {
   float leaving;
   float mean;
};
WindowWeights windowWeights(int reach);

// sum += frame.
void addFrame(std::span<double> sum, std::span<const float> frame);
// Slides the window by one frame: sum decays by kWindowDecay, `leaving`
// (empty when no frame leaves) is taken out with the weight it has reached,
// and `entering` comes in with weight 1.
void slideWindow(std::span<double> sum, std::span<const float> leaving, float leavingWeight,
                 std::span<const float> entering);
// y = x - sum * scale, element by element, for the length of sum.
void subtractScaled(std::span<const float> x, std::span<const double> sum, float scale, std::span<float> y);

// The weight of the next frame in a running average over `frames` frames so
// far, which then counts one more.
float nextAverageWeight(int &frames);
// mean = (1 - a) mean + x a.
void foldIntoMean(std::span<float> mean, std::span<const float> x, float a);
// y = x - mean, for the length of mean.
void subtractMean(std::span<const float> x, std::span<const float> mean, std::span<float> y);

}  // namespace NV::dsp

#endif
