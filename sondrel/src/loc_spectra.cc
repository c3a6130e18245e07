/*
 * Turns each channel's spectrum into a phase spectrum weighted by estimated noise and
 * reverberation, then sums the products of channel pairs. Within a frame takeSpectrum comes first:
 * trackMinimum reads the power it smooths, and weighSpectrum scales the weights it leaves, so a
 * second weighSpectrum call would apply a gain twice. What passes between frames lives in
 * ChannelTrack, which starts at zero.
 */
#include "loc_spectra.h"

#include <algorithm>
#include <cmath>

namespace NV {

ChannelTrack::ChannelTrack(int bins)
    : spectrum(bins), weighted(bins), smoothedPower(bins), windowMinimum(bins), minimumPower(bins),
      noise(bins), reverb(bins), speechPower(bins) {}

ReverbModel ReverbModel::of(float level, float decay) { return {decay, (1.0f - decay) * level}; }

void takeSpectrum(std::span<const Complex> bins, ChannelTrack &ch) {
   const std::size_t n = ch.spectrum.size();
   for (std::size_t k = 1; k < n; k++) {
      const Complex x = bins[k];
      // The added 1 keeps the divisor at least 1, so an empty bin gets weight 0; 3 + 4i gives
      // power 26 and weight about 0.59 + 0.78i.
      const float power = x.real() * x.real() + x.imag() * x.imag() + 1.0f;
      ch.spectrum[k] = x;
      ch.smoothedPower[k] = static_cast<float>(0.7 * ch.smoothedPower[k] + 0.3 * power);
      // Part by part: a complex division would go through the general
      // (and slow) complex-by-complex routine.
      const float magnitude = std::sqrt(power);
      ch.weighted[k] = Complex(x.real() / magnitude, x.imag() / magnitude);
   }
   ch.spectrum[0] = ch.weighted[0] = Complex(0.0f, 0.0f);
   ch.smoothedPower[0] = 0.0f;
}

float smoothedAcross(const ChannelTrack &ch, std::size_t k) {
   const std::vector<float> &s = ch.smoothedPower;
   return 0.25f * s[k - 1] + 0.5f * s[k] + 0.25f * s[k + 1];
}

void trackMinimum(ChannelTrack &ch, bool newWindow) {
   for (std::size_t k = 1; k + 1 < ch.spectrum.size(); k++) {
      const float sf = smoothedAcross(ch, k);
      if (newWindow) {
         // Starting from the finished window's minimum lets the estimate rise again, while it
         // still covers at least one whole window once one has passed.
         ch.minimumPower[k] = std::min(ch.windowMinimum[k], sf);
         ch.windowMinimum[k] = sf;
      } else {
         ch.minimumPower[k] = std::min(ch.minimumPower[k], sf);
         ch.windowMinimum[k] = std::min(ch.windowMinimum[k], sf);
      }
   }
}

float noiseRate(int count) {
   // Count 0 gives rate 1, so the first frame replaces the zero estimate; the floor holds from
   // count 19 on.
   const float rate = static_cast<float>(1.0 / (count + 1.0));
   return rate < 0.05f ? 0.05f : rate;
}

void weighSpectrum(ChannelTrack &ch, float rate, bool adapting, const ReverbModel &reverb) {
   for (std::size_t k = 1; k + 1 < ch.spectrum.size(); k++) {
      const Complex x = ch.spectrum[k];
      const float y = x.real() * x.real() + x.imag() * x.imag();
      float &nz = ch.noise[k];
      float &r = ch.reverb[k];
      float &ps = ch.speechPower[k];
      // Only noise in the bin, or still learning, or the estimate above the
      // bin's power: let the noise estimate follow.
      if (3.0f * ch.minimumPower[k] > smoothedAcross(ch, k) || adapting || nz > y)
         nz = (1.0f - rate) * nz + rate * y;
      float g = y - nz - r;
      g = g < 0.0f ? 0.0f : 0.15f * g;
      // With y = 100, nz = 10 and r = ps = 0, g is 13.5, xi about 1.23 and the gain about 0.55.
      const float xi = (0.85f * ps + g) / (nz + 1.0f + r);
      const float gain = xi / (1.0f + xi);
      ps = y * gain * gain;
      // Updated after the gain, so a frame's own sound counts as reverberation only from the next
      // frame.
      r = reverb.decay * r + reverb.gain * ps;
      ch.weighted[k] = Complex(gain * ch.weighted[k].real(), gain * ch.weighted[k].imag());
   }
}

void accumulateCrossSpectra(std::span<const ChannelTrack> channels, std::vector<std::vector<Complex>> &cross) {
   std::size_t pair = 0;
   for (std::size_t i = 0; i < channels.size(); i++)
      for (std::size_t j = i + 1; j < channels.size(); j++, pair++) {
         const std::vector<Complex> &wi = channels[i].weighted, &wj = channels[j].weighted;
         std::vector<Complex> &sum = cross[pair];
         // Adds to what cross already holds, so sums build up over frames until the caller clears
         // them.
         for (std::size_t k = 0; k < sum.size(); k++) sum[k] += timesConjugate(wi[k], wj[k]);
      }
}

}  // namespace NV
