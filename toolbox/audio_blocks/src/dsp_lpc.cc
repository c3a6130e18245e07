/*
 * Derives linear predictors from frames or power spectra and turns them back into spectra. Both
 * predictor routes reduce their input to an autocorrelation, weight it by a lag window, raise lag
 * zero slightly and hand it to the Levinson-Durbin recursion. The remaining functions compute a
 * range of lags, optionally reaching into the preceding frame, and normalise or sharpen the
 * result. Apart from the power cache that the caller owns, no state survives a call.
 */
#include "dsp_lpc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp_check.h"
#include "dsp_fft.h"

namespace NV::dsp {

float wld(float *lpc, const float *ac, float *ref, int p) {
   float *a = lpc + 1;
   lpc[0] = 1.0f;
   float error = ac[0];
   // Without energy the division by error below would be 0 / 0, so the trivial predictor is
   // written instead.
   if (ac[0] == 0.0f) {
      std::fill(ref, ref + p, 0.0f);
      std::fill(a, a + p, 0.0f);
      return 0.0f;
   }
   for (int i = 0; i < p; ++i) {
      float r = -ac[i + 1];
      for (int j = 0; j < i; ++j) r = r - a[j] * ac[i - j];
      r = r / error;
      ref[i] = r;
      a[i] = r;
      // Updates the coefficients in place from both ends at once; t saves the old a[j], which its
      // mirror partner still needs.
      for (int j = 0; j < i / 2; ++j) {
         const float t = a[j];
         a[j] = a[i - 1 - j] * r + t;
         a[i - 1 - j] = r * t + a[i - 1 - j];
      }
      // With an odd i the middle coefficient is its own mirror and is updated once, here.
      if (i % 2 == 1) a[i / 2] = a[i / 2] * r + a[i / 2];
      const float rr = r * r;
      error = static_cast<float>((1.0 - rr) * error);
   }
   return error;
}

void autocorr(const float *x, float *ac, int lag, int n) {
   for (int k = lag; k >= 0; --k) {
      float sum = 0.0f;
      for (int i = k; i < n; ++i) sum += x[i] * x[i - k];
      ac[k] = sum;
   }
}

std::vector<float> lagWindow(int n, std::optional<float> theta) {
   std::vector<float> w(static_cast<std::size_t>(n), 1.0f);
   if (theta) {
      for (int i = 0; i < n; ++i) {
         const double t = static_cast<double>(*theta) * 6.283185307179586 * i;
         w[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-0.5 * t * t));
      }
   }
   return w;
}

void lpcOfFrame(std::span<const float> x, std::span<const float> window, float radius, std::span<float> ac,
                std::span<float> ref, std::span<float> out) {
   const int p = static_cast<int>(out.size()) - 1;
   autocorr(x.data(), ac.data(), p, static_cast<int>(x.size()));
   for (int i = 0; i <= p; ++i) ac[i] *= window[i];
   ac[0] = static_cast<float>(1.0001 * ac[0]);
   // A silent frame thus reaches wld with ac[0] = 1 and the other lags 0, which yields the
   // predictor 1, 0, 0 and so on.
   ac[0] = ac[0] + 1.0f;
   wld(out.data(), ac.data(), ref.data(), p);
   if (radius != 1.0f)
      for (int j = 1; j <= p; ++j) {
         float power = 1.0f;
         for (int k = 0; k < j; ++k) power *= radius;
         out[j] *= power;
      }
}

void lpcOfPowerSpectrum(std::span<const float> power, std::span<const float> window, std::span<float> ac,
                        std::span<float> ref, std::span<float> out) {
   const std::size_t n = power.size();
   std::vector<float> spectrum(2 * n, 0.0f);
   std::copy(power.begin(), power.end(), spectrum.begin());
   // ac receives 2n lags, so out may hold at most 2n values.
   FFTWrap.irfft(spectrum.data(), ac.data(), static_cast<int>(2 * n));
   for (std::size_t i = 0; i < 2 * n; ++i) ac[i] *= window[i];
   ac[0] = static_cast<float>(1.0001 * ac[0]);
   wld(out.data(), ac.data(), ref.data(), static_cast<int>(out.size()) - 1);
}

void powerSpectrumOfLpc(std::span<const float> a, std::span<float> out) {
   const std::size_t n = out.size();
   std::vector<float> frame(2 * n, 0.0f), spectrum(2 * n);
   std::copy_n(a.begin(), std::min(a.size(), 2 * n), frame.begin());
   FFTWrap.rfft(frame.data(), spectrum.data(), static_cast<int>(2 * n));
   for (std::size_t k = 0; k < n; ++k) {
      // Bin k has its two parts at k and 2n - k. Bin 0 has one part, and index 2n - 0 would lie
      // past the array.
      const float s = k == 0 ? spectrum[0] * spectrum[0]
                             : spectrum[2 * n - k] * spectrum[2 * n - k] + spectrum[k] * spectrum[k];
      out[k] = 1.0f / s;
   }
}

// The cache does not record gamma, so a powers vector must be used with one gamma until it is
// cleared.
void bandwidthExpand(std::span<const float> in, float gamma, std::vector<float> &powers, std::span<float> out) {
   if (powers.empty()) powers.push_back(1.0f);
   while (powers.size() < in.size()) powers.push_back(powers.back() * gamma);
   for (std::size_t i = 0; i < in.size(); ++i) out[i] = powers[i] * in[i];
}

void autocorrRange(std::span<const float> x, std::span<const float> previous, int first, int last,
                   std::span<float> out) {
   const int n = static_cast<int>(x.size());
   require(first >= 0 && first <= last, "Lag range is empty or negative");
   require(previous.empty() || (last <= n && static_cast<int>(previous.size()) >= last),
           "Lags reach past the previous frame");
   for (int l = first; l <= last; ++l) {
      float sum = 0.0f;
      for (int k = l; k < n; ++k) sum += x[k] * x[k - l];
      if (!previous.empty()) {
         const int m = static_cast<int>(previous.size());
         // Reads the sample l - j places before x[0]: with m = 100, l = 10 and j = 3 that is
         // previous[93].
         for (int j = 0; j < l; ++j) sum += x[j] * previous[j + m - l];
      }
      out[l - first] = sum;
   }
}

void normalizeByEnergy(std::span<float> out, float energy) {
   // FLT_MIN keeps the reciprocal finite at zero energy.
   const float scale = 1.0f / (energy + std::numeric_limits<float>::min());
   for (float &v : out) v = std::min(std::max(v * scale, -1.0f), 1.0f);
}

void subtractHalfLag(std::span<float> out) {
   // By the time i is reached, out[i / 2] has already been changed, hence the copy.
   const std::vector<float> c(out.begin(), out.end());
   for (std::size_t i = 0; i < c.size(); ++i) out[i] = c[i] - std::max(0.0f, c[i / 2]);
}

}  // namespace NV::dsp
