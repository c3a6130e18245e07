/*
 * Strides through the interleaved frame once per channel: with two gains, values 0, 2, 4 take
 * gains[0] and 1, 3, 5 gains[1].
 */
#include "channel_gains.h"

namespace NV {

void equaliseGains(std::span<const float> in, std::span<const float> gains, std::span<float> out) {
   const std::size_t channels = gains.size();
   for (std::size_t c = 0; c < channels; c++)
      for (std::size_t k = c; k < in.size(); k += channels) out[k] = gains[c] * in[k];
}

}  // namespace NV
