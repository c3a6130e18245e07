#include <algorithm>
#include <complex>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "BufferedNode.h"
#include "Matrix.h"
#include "NodeFactory.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "loc_beam.h"
#include "node_parameters.h"
#include "node_refusal.h"

namespace NV {

// Finds sound sources around an array of eight microphones: every frame it
// weights each channel's spectrum by its estimated noise and reverberation
// and sums the pairs' cross-spectra; every fourth frame it searches the
// directions around the array for the four strongest sources.
class LocalizeBeam : public BufferedNode {
   int inputID, micPosID, outputID, framesID, noiseID, attentionID;
   int nbChannels;
   int frameLength;
   float delayFactor;
   std::unique_ptr<BeamAnalysis> analysis;
   bool initialised = false;

   // Longest frame accepted: it sizes every table of the node.
   static constexpr int maxLength = 65536;

   // The array, read at the first frame and fixed from then on.
   void readArray(int count) {
      const ObjectRef held = getInput(micPosID, count);
      const Matrix<float> &m = object_cast<Matrix<float>>(held);
      if (m.nrows() < arrayMics || m.ncols() < 3)
         refuseFor(*this, "MIC_POS must have " + std::to_string(arrayMics) + " rows of x, y, z, not " +
                              std::to_string(m.nrows()) + " by " + std::to_string(m.ncols()));
      std::array<Point, arrayMics> rows;
      for (int c = 0; c < arrayMics; c++) rows[c] = {m(c, 0), m(c, 1), m(c, 2)};
      const MicArray mics = centredArray(rows);
      asNodeFailure(*this, [&] { analysis->setArray(mics); });
      initialised = true;
   }

   void store(int id, int count, ObjectRef value) { (*outputs[id].buffer)[count] = std::move(value); }

   // Each channel's spectrum, or the zero-energy frame's flat one.
   void storeChannels(int count, bool silent) {
      RCPtr<Vector<ObjectRef>> frames(Vector<ObjectRef>::alloc(nbChannels));
      RCPtr<Vector<ObjectRef>> noise(Vector<ObjectRef>::alloc(nbChannels));
      const int bins = analysis->bins();
      for (int c = 0; c < arrayMics; c++) {
         const ChannelTrack &ch = analysis->channel(c);
         auto *spectrum = Vector<std::complex<float>>::alloc(bins);
         (*frames)[c] = ObjectRef(spectrum);
         if (silent)
            std::fill(spectrum->begin(), spectrum->end(), std::complex<float>(1.0f, 0.0f));
         else
            std::copy(ch.spectrum.begin(), ch.spectrum.end(), spectrum->begin());
         auto *estimate = Vector<float>::alloc(bins);
         (*noise)[c] = ObjectRef(estimate);
         std::copy(ch.noise.begin(), ch.noise.end(), estimate->begin());
      }
      store(framesID, count, frames);
      store(noiseID, count, noise);
   }

 public:
   LocalizeBeam(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      micPosID = addInput("MIC_POS");
      outputID = addOutput("OUTPUT");
      framesID = addOutput("FRAMES");
      noiseID = addOutput("NOISE");
      attentionID = addOutput("ATTENTION");
      // The search holds eight channels, and the lag window needs frames of
      // at least its 256 lags.
      nbChannels = dereference_cast<int>(params.get("NB_CHANNELS"));
      if (nbChannels != arrayMics) refuseFor(*this, "NB_CHANNELS must be 8");
      frameLength = boundedParameter(*this, params, "LENGTH", mapLags, maxLength);
      const float speedOfSound = dereference_cast<float>(params.get("SPEED_OF_SOUND"));
      if (!(speedOfSound > 0.0f)) refuseFor(*this, "SPEED_OF_SOUND must be positive");
      const int samplingRate = boundedParameter(*this, params, "SAMPLING_RATE", 1, std::numeric_limits<int>::max());
      const float reverbLevel = optionalParameter(params, "REVERB_LEVEL", 0.2f);
      const float reverbDecay = optionalParameter(params, "REVERB_DECAY", 0.4f);
      delayFactor = static_cast<float>(samplingRate / (speedOfSound * 100.0));
      analysis = std::make_unique<BeamAnalysis>(frameLength, delayFactor, ReverbModel::of(reverbLevel, reverbDecay));
      inOrder = true;
   }

   void calculate(int, int count, Buffer &) override {
      if (!initialised) readArray(count);
      RCPtr<Vector<ObjectRef>> sources(Vector<ObjectRef>::alloc(0));
      ObjectRef attention = nilObject;
      const ObjectRef held = getInput(inputID, count);
      const Vector<float> &x = object_cast<Vector<float>>(held);
      if (x.size() / static_cast<std::size_t>(nbChannels) != static_cast<std::size_t>(frameLength))
         refuseFor(*this, "length mismatch");
      if (!analysis->hasEnergy(x)) {
         std::cerr << "LocalizeBeam: got some zeros" << std::endl;
         storeChannels(count, true);
      } else {
         const std::vector<Found> found = analysis->frame(x, count);
         storeChannels(count, false);
         for (const Found &f : found) {
            auto *record = new SourceInfo;
            sources->push_back(ObjectRef(record));
            record->x = f.direction.x;
            record->y = f.direction.y;
            record->z = f.direction.z;
            record->strength = reportedStrength(f);
         }
         if (!found.empty())
            if (const auto angles = attentionAngles(found[0])) {
               RCPtr<Vector<float>> look(Vector<float>::alloc(2));
               std::copy(angles->begin(), angles->end(), look->begin());
               attention = look;
            }
      }
      store(outputID, count, sources);
      store(attentionID, count, attention);
   }
};

static int dummy_initializer_forLocalizeBeam =
    Node::addFactory("LocalizeBeam", new NodeFactory<LocalizeBeam>("LocalizeBeam")) +
    Node::addXPM("LocalizeBeam", nullptr);

}  // namespace NV
