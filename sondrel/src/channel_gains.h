#ifndef NV_CHANNEL_GAINS_H
#define NV_CHANNEL_GAINS_H

#include <span>

namespace NV {

// Scales each channel of an interleaved frame (value k belongs to channel
// k mod gains.size()) by its own gain; a last, partial sample instant is
// scaled like the others. in and out have the same size.
void equaliseGains(std::span<const float> in, std::span<const float> gains, std::span<float> out);

}  // namespace NV

#endif
