#ifndef NV_DSP_LPC_H
#define NV_DSP_LPC_H

#include <optional>
#include <span>
#include <vector>

namespace NV::dsp {

// Predictors of order p are p + 1 floats a[0..p] with a[0] = 1: the error
// filter is A(z) = 1 + a[1] z^-1 + ... + a[p] z^-p.

// Levinson-Durbin on ac[0..p]: writes lpc[0..p] and ref[0..p-1] and answers
// the final prediction-error energy. A zero ac[0] gives 1, 0, 0, ...
float wld(float *lpc, const float *ac, float *ref, int p);

// ac[k] = sum over i in [k, n) of x[i] x[i-k], for k = 0..lag; a lag of n or
// more gives 0.
void autocorr(const float *x, float *ac, int lag, int n);

// exp(-0.5 (theta 2 pi i)^2) for i in [0, n); all ones without theta.
std::vector<float> lagWindow(int n, std::optional<float> theta);

// The predictor of out.size() - 1 order of a frame: autocorrelation, lag
// window, a zero-lag correction (x 1.0001, + 1 so silence stays defined),
// Levinson-Durbin and, for radius != 1, out[j] *= radius^j. ac and ref are
// work arrays of out.size().
void lpcOfFrame(std::span<const float> x, std::span<const float> window, float radius,
                std::span<float> ac, std::span<float> ref, std::span<float> out);

// The predictor of a power spectrum P of N bins: the autocorrelation is the
// inverse real DFT of 2N points of P followed by N zeros. ac and window hold
// 2N values; ref holds out.size().
void lpcOfPowerSpectrum(std::span<const float> power, std::span<const float> window, std::span<float> ac,
                        std::span<float> ref, std::span<float> out);

// 1 / |A(e^(j pi k / N))|^2 for the N = out.size() bins; values of a past 2N
// are ignored.
void powerSpectrumOfLpc(std::span<const float> a, std::span<float> out);

// out[i] = gamma^i in[i]; powers caches the powers, grown as needed.
void bandwidthExpand(std::span<const float> in, float gamma, std::vector<float> &powers, std::span<float> out);

// Lags first..last of x into out (last - first + 1 values). previous, when
// not empty, is the frame before x and supplies the samples before x[0]; it
// must hold at least last samples, and last must not pass x.size() then.
void autocorrRange(std::span<const float> x, std::span<const float> previous, int first, int last,
                   std::span<float> out);
// out scaled by 1 / (energy + FLT_MIN) and clamped to [-1, 1].
void normalizeByEnergy(std::span<float> out, float energy);
// out[i] -= max(0, out[i / 2]), from a copy.
void subtractHalfLag(std::span<float> out);

}  // namespace NV::dsp

#endif
