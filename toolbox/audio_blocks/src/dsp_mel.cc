/*
 * Builds triangular mel filters and computes mel-frequency cepstral coefficients with them.
 * Boundaries spaced evenly in mel are rounded to spectrum bins, and three neighbouring boundaries
 * shape one filter. The analyser prepares window, filter bank and cosine transform once, then
 * sends each frame through window, Fourier transform, power spectrum, bank, logarithm and
 * transform. Its work buffers are members that compute overwrites, so one analyser must not run
 * two frames at the same time.
 */
#include "dsp_mel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "dsp_check.h"
#include "dsp_fft.h"

namespace NV::dsp {

namespace {

// ln(1 + 1000/700): the mel scale's constant.
const double kMelLog = std::log(2.428571428571429);

// Checks the type against kMfccWindows before the window is built; the same list goes into the
// refusal.
std::vector<float> mfccWindow(WindowType type, int frameLength) {
   if (std::find(std::begin(kMfccWindows), std::end(kMfccWindows), type) == std::end(kMfccWindows))
      refuseWindowName(windowName(type), kMfccWindows);
   return makeWindow(type, frameLength, false);
}

}  // namespace

// Scaled so that 1000 Hz comes out as 1000 mel, up to rounding.
float hzToMel(float hz) {
   const float t = 1.0f + hz / 700.0f;
   const float mel = 1000.0f * std::log(t);
   return static_cast<float>(mel / kMelLog);
}

std::vector<int> melBoundaries(const MelBankParams &params) {
   requireLength(params.bins, "mel filter bank: spectrum length out of range");
   requireLength(params.filters, "mel filter bank: number of filters out of range");
   require(params.sampling > 0, "mel filter bank: SAMPLING must be positive");
   require(params.low >= 0, "mel filter bank: LOW must not be negative");
   require(params.low < params.high, "mel filter bank: LOW must be below HIGH");
   // Widened before doubling, since 2 * high could overflow an int.
   require(2 * static_cast<long long>(params.high) <= params.sampling,
           "mel filter bank: HIGH must not exceed SAMPLING/2");

   const float nyquist = static_cast<float>(params.sampling / 2.0);
   const float melHigh = hzToMel(static_cast<float>(params.high));
   const float melLow = hzToMel(static_cast<float>(params.low));
   // Neighbouring filters share boundaries, so n filters need n + 2 of them.
   const int count = params.filters + 2;
   std::vector<int> b(count);
   for (int i = 0; i < count; ++i) {
      const float m =
          static_cast<float>(i) * (melHigh - melLow) / static_cast<float>(params.filters + 1) +
          melLow;
      // Inverts hzToMel, scaled by the bin count. With 256 bins at 16000 Hz, 1000 Hz falls on 256
      // * 1000 / 8000 = 32. HIGH at half the sampling rate gives a boundary equal to bins, one
      // past the last bin.
      const double hz = (params.bins * 700.0) * (std::exp(m * kMelLog / 1000.0) - 1.0);
      b[i] = static_cast<int>(std::floor(0.5 + hz / nyquist));
   }
   return b;
}

// For boundaries 10, 12, 15 both layouts start at bin 11 with weights 1/2, 1, 2/3, 1/3; Mel stores
// one further weight, which stays 0. The layouts differ in which slope supplies the peak. When two
// boundaries coincide the slope between them has no steps, so its zero width is never a divisor.
std::vector<MelFilter> makeMelFilterBank(const MelBankParams &params, MelLayout layout) {
   const std::vector<int> b = melBoundaries(params);
   std::vector<MelFilter> bank(params.filters);
   for (int g = 0; g < params.filters; ++g) {
      const int lo = b[g], peak = b[g + 1], hi = b[g + 2];
      const bool mel = layout == MelLayout::Mel;
      // Equal boundaries can make the Mfcc layout's rising slope one weight
      // longer than the filter (that peak is dropped) or the filter empty.
      const int length = std::max(0, mel ? hi - lo : hi - lo - 1);
      MelFilter &f = bank[g];
      f.start = lo + 1;
      f.weights.assign(length, 0.0f);
      int stored = 0;
      auto put = [&](float w) {
         // Bounds the writes, since the slopes can yield more weights than length.
         if (stored < length) f.weights[stored++] = w;
      };
      const int riseEnd = mel ? peak : peak + 1;
      for (int j = lo + 1; j < riseEnd; ++j)
         put(static_cast<float>(j - lo) / static_cast<float>(peak - lo));
      for (int j = mel ? peak : peak + 1; j < hi; ++j)
         put(static_cast<float>(hi - j) / static_cast<float>(hi - peak));
   }
   return bank;
}

void applyMelFilterBank(const std::vector<MelFilter> &bank, std::span<const float> spectrum,
                        std::span<float> energies) {
   require(energies.size() == bank.size(),
           "mel filter bank: output length differs from the bank's");
   const long long size = static_cast<long long>(spectrum.size());
   for (std::size_t g = 0; g < bank.size(); ++g) {
      const MelFilter &f = bank[g];
      float sum = 0.0f;
      for (std::size_t j = 0; j < f.weights.size(); ++j) {
         const long long position = f.start + static_cast<long long>(j);
         // Weights beyond the spectrum are skipped, as can happen at the top filter's end; a
         // filter without weights gives energy 0.
         if (position >= 0 && position < size) sum = spectrum[position] * f.weights[j] + sum;
      }
      energies[g] = sum;
   }
}

// The bank covers frameLength / 2 bins, matching the size of power, and has one filter per
// coefficient.
MfccAnalyser::MfccAnalyser(int frameLength, int coefficients, WindowType window, int sampling,
                           int low, int high)
    : win(mfccWindow(window, frameLength)),
      bank(
          makeMelFilterBank({frameLength / 2, coefficients, sampling, low, high}, MelLayout::Mfcc)),
      dct(coefficients, frameLength) {
   windowed.resize(frameLength);
   spectrum.resize(frameLength);
   power.resize(frameLength / 2);
   logEnergies.resize(coefficients);
}

// logEnergies first receives the band energies and is then replaced by their logarithms in place.
// A silent band becomes ln(FLT_MIN), about -87.3.
void MfccAnalyser::compute(std::span<const float> frame, std::span<float> out) {
   require(frame.size() == win.size(), "MFCC: frame length differs from the analyser's");
   require(out.size() == bank.size(), "MFCC: output length differs from the coefficients");
   applyWindow(frame, win, windowed);
   // The transform's length is the frame length, which the first check has tied to the prepared
   // buffers.
   FFTWrap.rfft(windowed.data(), spectrum.data(), frameLength());
   powerSpectrum(spectrum, power);
   applyMelFilterBank(bank, power, logEnergies);
   // The smallest normal float keeps the logarithm of a silent band finite.
   for (float &e : logEnergies) e = std::log(std::numeric_limits<float>::min() + e);
   dct.transform(logEnergies, out);
}

}  // namespace NV::dsp
