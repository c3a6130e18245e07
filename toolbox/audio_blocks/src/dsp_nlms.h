#ifndef NV_DSP_NLMS_H
#define NV_DSP_NLMS_H

#include <span>

namespace NV::dsp {

// A normalised least-mean-squares adaptive FIR filter, normalised by a
// smoothed estimate of the input's power raised to `exponent`.
struct NlmsSettings {
   float step;       // ALPHA
   float smoothing;  // BETA: the weight of the newest sample's square
   float exponent;   // POWER
};

// The power estimate a filter starts from.
constexpr float kNlmsInitialPower = 1e-6f;
// The power estimate never falls below this, so that a long silence cannot
// bring it to 0 and turn the step, then the weights, into NaN for good.
constexpr float kNlmsPowerFloor = 1e-10f;

// Filters the samples of `extended` after its first weights.size() - 1 (the
// history), adapting `weights` and `power` after every sample towards `ref`.
// y and ref hold at least as many samples as are filtered; y receives the
// filtered signal (the estimate of ref, not the error).
void nlmsFilter(std::span<const float> extended, std::span<const float> ref, std::span<float> y,
                std::span<float> weights, float &power, const NlmsSettings &settings);

}  // namespace NV::dsp

#endif
