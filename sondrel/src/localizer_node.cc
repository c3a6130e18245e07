/*
 * Runs the frame cycle common to the localisers: check the input, update the spectra, publish
 * them, and let the derived class search when the analysis reports that correlations are ready.
 * The microphone array is read once, at the first calculated frame, and kept from then on. A frame
 * that passes the checks stores a value on all four outputs; without a search the source list is
 * empty and the attention value is nil.
 */
#include "localizer_node.h"

#include <algorithm>
#include <complex>
#include <limits>

#include "Matrix.h"
#include "node_parameters.h"
#include "node_refusal.h"

namespace NV {

LocalizerNode::LocalizerNode(std::string nodeName, const ParameterSet &params)
    : BufferedNode(std::move(nodeName), params) {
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
   const int frameLength = boundedParameter(*this, params, "LENGTH", mapLags, maxLength);
   const float speedOfSound = dereference_cast<float>(params.get("SPEED_OF_SOUND"));
   // Written as a negation so that NaN is refused along with zero and negative speeds.
   if (!(speedOfSound > 0.0f)) refuseFor(*this, "SPEED_OF_SOUND must be positive");
   const int samplingRate = boundedParameter(*this, params, "SAMPLING_RATE", 1, std::numeric_limits<int>::max());
   const float reverbLevel = optionalParameter(params, "REVERB_LEVEL", 0.2f);
   const float reverbDecay = optionalParameter(params, "REVERB_DECAY", 0.4f);
   // Samples of delay per cm of path: the factor 100 turns metres per second into cm per second.
   // At 16000 Hz and 343 m/s it is about 0.466, so a path difference of 30 cm makes about 14
   // samples.
   const auto delayFactor = static_cast<float>(samplingRate / (speedOfSound * 100.0));
   analysis = std::make_unique<BeamAnalysis>(frameLength, delayFactor, ReverbModel::of(reverbLevel, reverbDecay));
   // The noise and reverberation estimates build on the previous frame, so frames have to be
   // computed in sequence.
   inOrder = true;
}

MicArray micArrayOf(Node &node, const ObjectRef &held, std::source_location where) {
   const Matrix<float> &m = object_cast<Matrix<float>>(held);
   // Larger matrices are accepted, but only the first eight rows and three columns are read.
   if (m.nrows() < arrayMics || m.ncols() < 3)
      refuseFor(node,
                "MIC_POS must have " + std::to_string(arrayMics) + " rows of x, y, z, not " +
                    std::to_string(m.nrows()) + " by " + std::to_string(m.ncols()),
                where);
   std::array<Point, arrayMics> rows;
   for (int c = 0; c < arrayMics; c++) rows[c] = {m(c, 0), m(c, 1), m(c, 2)};
   return centredArray(rows);
}

void LocalizerNode::readArray(int count) {
   const MicArray mics = micArrayOf(*this, getInput(micPosID, count));
   asNodeFailure(*this, [&] { analysis->setArray(mics); });
   // The hook runs once the analysis has the array. The flag is set last, so an exception on the
   // way leaves the array to be read again at the next call.
   arrayFixed();
   initialised = true;
}

// Copies into new vectors for each frame, because the channel tracks are overwritten as later
// frames arrive while stored outputs may still be in use.
void LocalizerNode::storeChannels(int count, bool silent) {
   RCPtr<Vector<ObjectRef>> frames(Vector<ObjectRef>::alloc(nbChannels));
   RCPtr<Vector<ObjectRef>> noise(Vector<ObjectRef>::alloc(nbChannels));
   const int bins = analysis->bins();
   for (int c = 0; c < arrayMics; c++) {
      const ChannelTrack &ch = analysis->channel(c);
      auto *spectrum = Vector<std::complex<float>>::alloc(bins);
      (*frames)[c] = ObjectRef(spectrum);
      // Only the spectrum is replaced for a silent frame; the noise output still carries the
      // estimate held in the track.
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

ObjectRef LocalizerNode::record(const Point &p, float strength) {
   auto *r = new SourceInfo;
   r->x = p.x;
   r->y = p.y;
   r->z = p.z;
   r->strength = strength;
   return ObjectRef(r);
}

void LocalizerNode::calculate(int, int count, Buffer &) {
   if (!initialised) readArray(count);
   RCPtr<Vector<ObjectRef>> sources(Vector<ObjectRef>::alloc(0));
   ObjectRef attention = nilObject;
   // Holds a reference for the whole call, since x refers to the vector inside it.
   const ObjectRef held = getInput(inputID, count);
   const Vector<float> &x = object_cast<Vector<float>>(held);
   if (x.size() / static_cast<std::size_t>(nbChannels) != static_cast<std::size_t>(analysis->length()))
      refuseFor(*this, "length mismatch");
   // A quiet frame never reaches correlate, so it adds nothing to the correlations; quietFrame
   // lets the derived class react instead.
   if (!analysis->hasEnergy(x)) {
      quietFrame();
      storeChannels(count, true);
   } else {
      const bool analysed = analysis->correlate(x, count);
      // Stored after correlate, so that the outputs show this frame's spectra, and whether or not
      // a search follows.
      storeChannels(count, false);
      if (analysed) search(*sources, attention);
   }
   store(outputID, count, sources);
   store(attentionID, count, attention);
}

}  // namespace NV
