#ifndef NV_DSP_RATE_H
#define NV_DSP_RATE_H

#include <span>

namespace NV::dsp {

// Rate change inside a frame, without filtering. out holds in.size() * factor
// values for upSample, in.size() / factor for downSample; factor >= 1.
void upSample(std::span<const float> in, int factor, std::span<float> out);
void downSample(std::span<const float> in, int factor, std::span<float> out);

// Sample j of channel c of an interleaved frame of C channels sits at C j + c.
// channel receives in.size() / C values; the tail that does not fill a whole
// set of channels is dropped.
void deinterleave(std::span<const float> in, int channels, int c, std::span<float> channel);
// Writes channel c into an interleaved frame of channels.size() * n values.
void interleave(std::span<const float> channel, int channels, int c, std::span<float> out);

}  // namespace NV::dsp

#endif
