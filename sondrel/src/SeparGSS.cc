/*
 * Pairs the sources tracked at the current frame with spectra and noise from LOC_DELAY frames
 * earlier, so that a source reported late still applies to the sound before its report. The first
 * calculated frame gives the separator its microphone positions. From then on the order within a
 * frame is fixed: inputs are read and checked, the separator's slots follow the sources, the
 * spectra are separated, and each slot's samples enter a map keyed by source id.
 */
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include "Map.h"
#include "NodeFactory.h"
#include "SourceInfo.h"
#include "localizer_node.h"
#include "node_parameters.h"
#include "sep_gss.h"

namespace NV {

// Extracts one signal per tracked source from the array's spectra by
// geometric source separation and a post-filter; each frame gives, per
// source id, LENGTH / 2 new samples.
class SeparGSS : public BufferedNode {
   int inputID, noiseID, micPosID, sourcesID, outputID;
   int locDelay;
   std::unique_ptr<GeometricSeparator> separator;
   bool initialised = false;

   // The spans borrow the vectors' memory, so the caller must keep the frame list referenced while
   // it uses them. Only the first channel's size is compared here; the whole set goes to
   // requireFrame later.
   std::vector<std::span<const Complex>> spectraOf(const Vector<ObjectRef> &frames) {
      std::vector<std::span<const Complex>> spectra;
      for (const ObjectRef &element : frames) {
         const auto &v = object_cast<Vector<Complex>>(element);
         spectra.emplace_back(v.data(), v.size());
      }
      if (!spectra.empty() && static_cast<int>(spectra[0].size()) != separator->bins())
         refuseFor(*this, "INPUT's spectra have " + std::to_string(spectra[0].size()) + " bins, not " +
                              std::to_string(separator->bins()));
      return spectra;
   }

 public:
   static constexpr int defaultLookBack = 80;

   SeparGSS(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      noiseID = addInput("NOISE");
      micPosID = addInput("MIC_POS");
      sourcesID = addInput("SOURCES");
      outputID = addOutput("OUTPUT");
      // The tables hold frames of at most 1024 samples, and 170 bins are
      // separated.
      const int length =
          boundedParameter(*this, params, "LENGTH", GeometricSeparator::minLength, GeometricSeparator::maxLength);
      const float speedOfSound = dereference_cast<float>(params.get("SPEED_OF_SOUND"));
      // The negated comparison refuses NaN as well as zero and negative values; the speed is a
      // divisor below.
      if (!(speedOfSound > 0.0f)) refuseFor(*this, "SPEED_OF_SOUND must be positive");
      const int samplingRate = boundedParameter(*this, params, "SAMPLING_RATE", 1, std::numeric_limits<int>::max());
      locDelay = boundedParameter(*this, params, "LOC_DELAY", 0, maxRequestFrames);
      const float reverbLevel = dereference_cast<float>(params.get("REVERB_LEVEL"));
      const float reverbDecay = dereference_cast<float>(params.get("REVERB_DECAY"));
      // Samples of delay per centimetre, for a speed in metres per second: 48000 and 340 give
      // 48000 / 34000, about 1.41.
      const auto delayFactor = static_cast<float>(samplingRate / (speedOfSound * 100.0));
      separator = std::make_unique<GeometricSeparator>(length, delayFactor, ReverbModel::of(reverbLevel, reverbDecay));
      // calculate asks for frame count - locDelay, so the look-back must cover at least that many
      // frames.
      inputsCache[inputID].lookBack = std::max(locDelay, defaultLookBack);
      inputsCache[noiseID].lookBack = std::max(locDelay, defaultLookBack);
      inOrder = true;
   }

   void calculate(int, int count, Buffer &out) override {
      // The positions are read once, even when the first frame is too early to separate; later
      // values of MIC_POS are not looked at.
      if (!initialised) {
         separator->setArray(micArrayOf(*this, getInput(micPosID, count)));
         initialised = true;
      }
      RCPtr<Map<int, ObjectRef>> separated(new Map<int, ObjectRef>);
      // With a delay of 10, frames 0 to 9 give an empty map, and frame 10 separates the spectra of
      // frame 0 with the sources of frame 10.
      if (count < locDelay) {
         out[count] = separated;
         return;
      }
      const RCPtr<Vector<ObjectRef>> frames = getInput(inputID, count - locDelay);
      const RCPtr<Vector<ObjectRef>> noise = getInput(noiseID, count - locDelay);
      const RCPtr<Vector<ObjectRef>> tracked = getInput(sourcesID, count);
      // Everything is read and checked before the slots change.
      std::vector<TrackedSource> sources;
      for (const ObjectRef &element : *tracked) {
         const SourceInfo &s = object_cast<SourceInfo>(element);
         sources.push_back({s.source_id, {s.x, s.y, s.z}});
      }
      const std::vector<std::span<const Complex>> spectra = spectraOf(*frames);
      const int channels = static_cast<int>(spectra.size());
      std::vector<std::span<const float>> noiseSpectra;
      for (std::size_t m = 0; m < std::min(noise->size(), spectra.size()); m++) {
         const auto &v = object_cast<Vector<float>>((*noise)[m]);
         noiseSpectra.emplace_back(v.data(), v.size());
      }
      asNodeFailure(*this, [&] { separator->requireFrame(spectra, noiseSpectra); });
      separator->follow(sources, channels, std::cerr);
      separator->separate(spectra, noiseSpectra, count);
      const auto half = static_cast<std::size_t>(separator->length() / 2);
      // The map holds the samples before they are filled, which keeps the raw pointer valid. Were
      // two slots to share an id, the later samples would replace the earlier.
      for (int s = 0; s < separator->sources(); s++) {
         Vector<float> *samples = Vector<float>::alloc(half);
         (*separated)[separator->slot(s).sourceId] = ObjectRef(samples);
         separator->synthesise(s, {samples->data(), half});
      }
      out[count] = separated;
   }
};

static int dummy_initializer_forSeparGSS =
    Node::addFactory("SeparGSS", new NodeFactory<SeparGSS>("SeparGSS")) + Node::addXPM("SeparGSS", nullptr);

}  // namespace NV
