#ifndef NV_LOC_BEAM_H
#define NV_LOC_BEAM_H

// The beamformer localiser's processing, frame by frame: every channel's
// windowed spectrum and estimates, the pairs' weighted cross-spectra summed
// over four frames, then their correlations and the search for sources.

#include <span>
#include <vector>

#include "loc_fft.h"
#include "loc_search.h"
#include "loc_spectra.h"

namespace NV {

class BeamAnalysis {
   int frameLength;
   float delayFactor;
   ReverbModel reverb;
   RealTransform fft;
   std::vector<float> window;
   std::vector<ChannelTrack> channels;
   std::vector<std::vector<Complex>> crossSpectra;
   std::vector<std::vector<float>> correlations;
   MicArray mics{};
   std::vector<PosInfo> directions;
   int frameCounter = 0;

   void requireFrame(std::span<const float> interleaved) const;

 public:
   // Frames of length samples per channel; delayFactor turns centimetres
   // into samples. fftFlags: FFTW's planning flags.
   BeamAnalysis(int length, float delayFactor, ReverbModel reverb, unsigned fftFlags = FFTW_ESTIMATE);

   // Fixes the array (positions in cm, relative to its centre). An array
   // whose microphones lie further apart than the lag maps reach is refused
   // (GeneralException).
   void setArray(const MicArray &positions);

   // Whether a frame of interleaved samples carries enough energy to
   // analyse: frames of silence would only disturb the estimates.
   bool hasEnergy(std::span<const float> interleaved) const;

   // Processes frame count of interleaved samples. On every fourth frame
   // (count + 1 a multiple of four) makes the pairs' correlations from the
   // cross-spectra summed since the last one, and answers true. Refuses
   // (GeneralException) a frame of fewer than arrayMics * length samples,
   // as hasEnergy does.
   bool correlate(std::span<const float> interleaved, int count);

   // correlate, and on analysis frames the four sources found among the
   // directions around the array (the direction table is made at the first).
   std::vector<Found> frame(std::span<const float> interleaved, int count);

   int length() const { return frameLength; }
   int bins() const { return frameLength / 2 + 1; }
   const ChannelTrack &channel(int c) const { return channels[c]; }
   const std::vector<std::vector<float>> &pairCorrelations() const { return correlations; }
   // The correlations to search; searching removes the peaks it finds.
   std::vector<std::vector<float>> &searchedCorrelations() { return correlations; }
   const MicArray &array() const { return mics; }
   float samplesPerCm() const { return delayFactor; }
};

}  // namespace NV

#endif
