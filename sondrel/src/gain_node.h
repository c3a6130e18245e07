#ifndef NV_GAIN_NODE_H
#define NV_GAIN_NODE_H

// The gain equalisation nodes: each channel of an interleaved frame scaled
// by a gain of its own, so that microphones of unequal sensitivity feed the
// localisers with comparable levels.

#include <string>
#include <vector>

#include "BufferedNode.h"
#include "Vector.h"
#include "channel_gains.h"
#include "node_refusal.h"

namespace NV {

class GainNode : public BufferedNode {
   int inputID, outputID;
   std::vector<float> gains;  // one per channel

 public:
   GainNode(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      outputID = addOutput("OUTPUT");
      const Vector<float> &given = object_cast<Vector<float>>(params.get("GAINS"));
      const int channels = dereference_cast<int>(params.get("NB_CHANNELS"));
      // Channels without a gain would leave their values unwritten.
      if (channels < 1) refuseFor(*this, "NB_CHANNELS is " + std::to_string(channels) + ", below 1");
      if (given.size() < static_cast<std::size_t>(channels))
         refuseFor(*this, "GAINS holds " + std::to_string(given.size()) + " values, fewer than NB_CHANNELS (" +
                              std::to_string(channels) + ")");
      gains.assign(given.begin(), given.begin() + channels);
   }

   void calculate(int, int count, Buffer &out) override {
      const ObjectRef held = getInput(inputID, count);
      const Vector<float> &in = object_cast<Vector<float>>(held);
      Vector<float> *scaled = Vector<float>::alloc(in.size());
      out[count] = ObjectRef(scaled);
      equaliseGains(in, gains, *scaled);
   }
};

}  // namespace NV

#endif
