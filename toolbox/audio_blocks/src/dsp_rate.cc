/*
 * Moves samples between a plain and an interleaved layout, and changes rate by treating the frame
 * as channel 0 of factor channels.
 */
#include "dsp_rate.h"

#include <algorithm>

namespace NV::dsp {

void upSample(std::span<const float> in, int factor, std::span<float> out) {
   // interleave writes one position in factor; the others must already be zero.
   std::fill(out.begin(), out.end(), 0.0f);
   interleave(in, factor, 0, out);
}

void downSample(std::span<const float> in, int factor, std::span<float> out) { deinterleave(in, factor, 0, out); }

void deinterleave(std::span<const float> in, int channels, int c, std::span<float> channel) {
   // With 2 channels and c = 1, samples 0, 1 and 2 come from positions 1, 3 and 5.
   for (std::size_t j = 0; j < channel.size(); ++j) channel[j] = in[j * channels + c];
}

void interleave(std::span<const float> channel, int channels, int c, std::span<float> out) {
   for (std::size_t j = 0; j < channel.size(); ++j) out[j * channels + c] = channel[j];
}

}  // namespace NV::dsp
