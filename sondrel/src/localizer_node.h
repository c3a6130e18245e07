#ifndef NV_LOCALIZER_NODE_H
#define NV_LOCALIZER_NODE_H

// What the localiser nodes share: their terminals and parameters, the array
// read at the first frame, each frame's spectra and noise estimates, the
// quiet path for frames of too little energy, and the search of the pairs'
// correlations on every fourth frame, which each localiser does its own way.

#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "loc_beam.h"

namespace NV {

// The array of a "MIC_POS" value (a Matrix<float> of at least eight rows of
// x, y, z in cm), relative to its centre; refused for node otherwise.
MicArray micArrayOf(Node &node, const ObjectRef &held, std::source_location where = std::source_location::current());

class LocalizerNode : public BufferedNode {
   int inputID, micPosID, outputID, framesID, noiseID, attentionID;
   int nbChannels;
   bool initialised = false;

   void readArray(int count);
   void store(int id, int count, ObjectRef value) { (*outputs[id].buffer)[count] = std::move(value); }
   // Each channel's spectrum, or the zero-energy frame's flat one.
   void storeChannels(int count, bool silent);

 protected:
   std::unique_ptr<BeamAnalysis> analysis;

   // The array is fixed (analysis has it): make what the search needs.
   virtual void arrayFixed() {}
   // A frame of too little energy was skipped.
   virtual void quietFrame() {}
   // Searches the correlations of an analysis frame; appends the sources
   // found and may set the attention value.
   virtual void search(Vector<ObjectRef> &sources, ObjectRef &attention) = 0;

   // A new record at p of strength s.
   static ObjectRef record(const Point &p, float strength);

 public:
   // Longest frame accepted: it sizes every table of the node.
   static constexpr int maxLength = 65536;

   LocalizerNode(std::string nodeName, const ParameterSet &params);
   void calculate(int output_id, int count, Buffer &out) override;
};

}  // namespace NV

#endif
