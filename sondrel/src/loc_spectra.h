#ifndef NV_LOC_SPECTRA_H
#define NV_LOC_SPECTRA_H

// The localisers' per-frame spectral processing: each channel's spectrum,
// its smoothed power and the minimum of that power over a window of frames,
// the stationary-noise and late-reverberation estimates, and the spectral
// gain that weights the phase-only spectrum before the microphone pairs'
// cross-spectra are summed.

#include <complex>
#include <span>
#include <vector>

namespace NV {

using Complex = std::complex<float>;

// One channel's spectral state, B bins each, carried from frame to frame.
struct ChannelTrack {
   std::vector<Complex> spectrum;  // X of the current frame
   std::vector<Complex> weighted;  // W of the current frame
   std::vector<float> smoothedPower;
   std::vector<float> windowMinimum;
   std::vector<float> minimumPower;
   std::vector<float> noise;
   std::vector<float> reverb;
   std::vector<float> speechPower;

   explicit ChannelTrack(int bins);
};

// Late reverberation: each bin's estimate decays by decay per frame and
// takes gain times the wanted signal's power.
struct ReverbModel {
   float decay;
   float gain;

   // gain = (1 - decay) * level.
   static ReverbModel of(float level, float decay);
};

// Frames of the minimum-tracking window.
constexpr int minimumWindowFrames = 150;

// Takes the channel's new spectrum from a transform's bins (as many as the
// track holds): X, the smoothed power S and W = X / sqrt(|X|^2 + 1) for bins
// 1 to B - 1; bin 0 is zero in all three.
void takeSpectrum(std::span<const Complex> bins, ChannelTrack &ch);

// The frequency-smoothed power of bin k (1 <= k <= B - 2).
float smoothedAcross(const ChannelTrack &ch, std::size_t k);

// Minimum tracking over bins 1 to B - 2; newWindow starts a window, which
// the node does every minimumWindowFrames frames.
void trackMinimum(ChannelTrack &ch, bool newWindow);

// The noise estimate's update rate at frame count: 1 / (count + 1), never
// below 0.05.
float noiseRate(int count);

// Updates noise, reverberation and wanted-signal power of bins 1 to B - 2
// and scales their W by the spectral gain. While adapting (the first 100
// frames) the noise estimate follows every bin.
void weighSpectrum(ChannelTrack &ch, float rate, bool adapting, const ReverbModel &reverb);

// Adds W_i * conj(W_j) of every pair, in pair order, to cross[pair].
void accumulateCrossSpectra(std::span<const ChannelTrack> channels, std::vector<std::vector<Complex>> &cross);

// The product a * conj(b), in plain single precision.
inline Complex timesConjugate(Complex a, Complex b) {
   return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

}  // namespace NV

#endif
