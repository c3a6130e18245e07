#ifndef NV_SEP_GSS_H
#define NV_SEP_GSS_H

// Geometric source separation: one slot per tracked source, each holding per
// bin a row of demixing weights over the microphones. Every frame the
// weights take a step that decorrelates the separated outputs and one that
// pulls each row towards unit gain in its source's direction and zero gain
// in the others'; the post-filter cleans the outputs, and each slot's
// spectrum becomes new samples by an inverse transform and overlap-add.

#include <ostream>
#include <span>
#include <vector>

#include "loc_fft.h"
#include "loc_search.h"
#include "sep_postfilter.h"

namespace NV {

// A tracked source: its id and its direction (a unit vector).
struct TrackedSource {
   int id;
   Point direction;
};

// One source slot.
struct SeparationSlot {
   int sourceId = -1;
   bool initialised = false;
   std::array<float, arrayMics> delays{};  // samples, positive when the microphone is nearer
   std::vector<Complex> demixing;          // W[k * arrayMics + m]
   std::vector<float> overlap;             // second half of the last synthesised frame

   SeparationSlot();
};

class GeometricSeparator {
 public:
   // Highest bin separated; bins below firstSoundingBin are silenced.
   static constexpr int maxBin = separatedBins - 1;
   static constexpr int firstSoundingBin = 4;
   static constexpr int minLength = 2 * maxBin;
   static constexpr int maxLength = 2 * (separationTableBins - 1);
   static constexpr float mu = 0.01f;

   // Frames of length samples (minLength to maxLength); delayFactor turns
   // centimetres into samples. fftFlags: FFTW's planning flags.
   GeometricSeparator(int length, float delayFactor, ReverbModel reverb, unsigned fftFlags = FFTW_ESTIMATE);

   // The microphones, relative to their centre (cm).
   void setArray(const MicArray &centred) { mics = centred; }

   // Takes this frame's tracked sources: a slot for every new id (an id
   // listed twice uses one), new delays for every listed one, and removal
   // of the slots whose id is no longer listed, the slots above moving
   // down. Sources beyond the slots are skipped. Says what it does on log.
   void follow(std::span<const TrackedSource> sources, int channels, std::ostream &log);

   // Refuses (GeneralException) a frame that would take the separation
   // outside its tables: not 1 to arrayMics channels, fewer noise estimates
   // than spectra, spectra of fewer than bins() or noise of fewer than
   // separatedBins values.
   void requireFrame(std::span<const std::span<const Complex>> spectra,
                     std::span<const std::span<const float>> noise) const;

   // Separates one frame (refused as requireFrame says), then runs the
   // post-filter; frame count drives its minimum search.
   void separate(std::span<const std::span<const Complex>> spectra, std::span<const std::span<const float>> noise,
                 int count);

   // Slot s's next length / 2 samples.
   void synthesise(int s, std::span<float> out);

   int length() const { return frameLength; }
   int bins() const { return frameLength / 2 + 1; }
   int sources() const { return nbSources; }
   const SeparationSlot &slot(int s) const { return slots[static_cast<std::size_t>(s)]; }
   const PostFilter &postFilter() const { return filter; }
   // Y of slot s at bin k, after the post-filter.
   Complex separated(int k, int s) const { return output[static_cast<std::size_t>(k * separationSlots + s)]; }

   // False leaves out the post-filter's gains (its estimates still run),
   // to measure what they add.
   bool postFilterGains = true;

 private:
   int frameLength;
   float delayFactor;
   RealTransform fft;
   std::vector<float> window;
   MicArray mics{};
   std::vector<SeparationSlot> slots;
   int nbSources = 0;
   std::vector<Complex> output;  // Y[k * separationSlots + s]
   PostFilter filter;

   int openSlot(int id, std::ostream &log);
   void removeSlot(int s, std::ostream &log);
   void steer(int s, const Point &direction, int channels);
   void adaptBin(int k, std::span<const Complex> x, std::span<const Complex> steering);
};

}  // namespace NV

#endif
