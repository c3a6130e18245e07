#ifndef NV_DSP_TIME_H
#define NV_DSP_TIME_H

#include <span>

namespace NV::dsp {

// Statistics over a window of consecutive frames, oldest first. Frames
// shorter than the length a kernel reads are refused (GeneralException).

using Window = std::span<const std::span<const float>>;

// out[h] = the inner product of the oldest frame and frame h over their
// first n values (out.size() == window.size()).
void lagProducts(Window window, int n, std::span<float> out);

// The mean over the frames of the squared distance to the nearest other
// frame, over the length of the newest frame; the largest finite float for
// a window of one frame.
float meanNearestDistance(Window window);

// out[k] = the median over the frames of their element k: the middle value,
// or the mean of the two middle values for an even count; NaN counts above
// every number.
void windowMedian(Window window, std::span<float> out);

}  // namespace NV::dsp

#endif
