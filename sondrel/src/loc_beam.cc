/*
 * Turns interleaved eight-channel frames into source directions. correlate passes the channels one
 * after another through the single shared fft, updates their estimates and adds the pairs'
 * cross-spectra to a running sum, which every fourth count becomes the correlations that frame
 * searches. The channel tracks, the sum and frameCounter carry over between calls, so frames must
 * come in order and one at a time. setArray has to precede the first search, since the direction
 * table is built only once from mics.
 */
#include "loc_beam.h"

#include <algorithm>
#include <sstream>

#include "BaseException.h"

#include "loc_window.h"

namespace NV {

BeamAnalysis::BeamAnalysis(int length, float _delayFactor, ReverbModel _reverb, unsigned fftFlags)
    : frameLength(length), delayFactor(_delayFactor), reverb(_reverb), fft(length, fftFlags), window(length),
      channels(arrayMics, ChannelTrack(length / 2 + 1)),
      crossSpectra(micPairs, std::vector<Complex>(length / 2 + 1)),
      correlations(micPairs, std::vector<float>(length)) {
   conj_window(window.data(), length);
}

void BeamAnalysis::setArray(const MicArray &positions) {
   // Refined positions read the lag maps within this reach of lag 0.
   const float reach = largestPairDelay(positions, delayFactor);
   // Written as a negated comparison so that a NaN reach, from a NaN position, is refused too.
   if (!(reach <= static_cast<float>(refinedDelayReach))) {
      std::ostringstream message;
      message << "the array is too wide for its sampling rate: microphones up to " << reach
              << " samples apart, at most " << refinedDelayReach;
      throw new GeneralException(message.str(), __FILE__, __LINE__);
   }
   mics = positions;
}

void BeamAnalysis::requireFrame(std::span<const float> interleaved) const {
   if (interleaved.size() < static_cast<std::size_t>(arrayMics) * static_cast<std::size_t>(frameLength))
      throw new GeneralException("frame shorter than 8 x LENGTH samples", __FILE__, __LINE__);
}

bool BeamAnalysis::hasEnergy(std::span<const float> interleaved) const {
   requireFrame(interleaved);
   // Half a frame is 4 x frameLength values, the first or second half of the time span for all
   // eight channels. Both halves must reach an energy of 10, so a sound that fills only one of
   // them does not pass.
   const std::size_t half = 4 * static_cast<std::size_t>(frameLength);
   const auto energy = [&](std::size_t from) {
      float sum = 0.0f;
      for (std::size_t i = from; i < from + half; i++) sum += interleaved[i] * interleaved[i];
      return sum;
   };
   return !(energy(0) < 10.0f || energy(half) < 10.0f);
}

bool BeamAnalysis::correlate(std::span<const float> interleaved, int count) {
   requireFrame(interleaved);
   const std::span<float> time = fft.timeSide();
   const float rate = noiseRate(count);
   // Taken before frameCounter moves on, so the very first frame opens a window. frameCounter
   // counts the frames processed here and is independent of count, which the caller supplies.
   const bool newWindow = frameCounter % minimumWindowFrames == 0;
   for (int c = 0; c < arrayMics; c++) {
      for (int k = 0; k < frameLength; k++) time[k] = interleaved[c + k * arrayMics] * window[k];
      fft.forward();
      ChannelTrack &ch = channels[c];
      takeSpectrum(fft.frequencySide(), ch);
      trackMinimum(ch, newWindow);
      weighSpectrum(ch, rate, count <= 99, reverb);
   }
   accumulateCrossSpectra(channels, crossSpectra);
   frameCounter++;
   // True for counts 3, 7, 11 and so on; the other frames only add to the sum.
   if ((count + 1) % 4 != 0) return false;
   crossCorrelations(fft, crossSpectra, correlations);
   // Cleared after use, so that the next correlations hold only frames that follow this one.
   for (std::vector<Complex> &sum : crossSpectra) std::fill(sum.begin(), sum.end(), Complex(0.0f, 0.0f));
   return true;
}

std::vector<Found> BeamAnalysis::frame(std::span<const float> interleaved, int count) {
   if (!correlate(interleaved, count)) return {};
   if (directions.empty()) directions = directionTable(sphere.points, mics, delayFactor);
   // Asks for four sources, with divisor 4 to bring scores summed over four frames back to one.
   // The search zeroes peaks in correlations, so they are no longer intact afterwards.
   return findSources(correlations, directions, sphere.points, mics, delayFactor, 4, 4);
}

}  // namespace NV
