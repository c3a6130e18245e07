/*
 * Combines the frames that several input ports hold for the same count into one output frame. The
 * constructor makes a port per channel name, and calculate gathers the frames, checks that their
 * lengths agree, then sums or interleaves them.
 */
#include <algorithm>
#include <vector>

#include "channel_ports.h"
#include "dsp_rate.h"

namespace NV {

// One interleaved frame from a frame per channel, or with ADDING their sum.
class MergeChannels : public BufferedNode {
   std::vector<int> channelIDs;
   int outputID;
   bool adding;

 public:
   MergeChannels(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      // The order of the names fixes the order of the channels in the interleaved output.
      for (const std::string &name : channelPortNames(*this, params)) channelIDs.push_back(addInput(name));
      outputID = addOutput("OUTPUT");
      adding = optionalParameter<bool>(params, "ADDING", false);
   }

   void calculate(int, int count, Buffer &out) override {
      std::vector<InputFrame> channels;
      for (int id : channelIDs) channels.emplace_back(getInput(id, count));
      // The first channel sets the length that the others must match.
      const std::size_t n = channels[0]->size();
      for (const InputFrame &c : channels)
         if (c->size() != n) refuseFor(*this, "Channels have different length");
      const int nc = static_cast<int>(channels.size());
      // Two channels of 160 samples give 320 interleaved values, or 160 when adding.
      RCPtr<Vector<float>> y = newFrame(adding ? n : n * nc);
      if (adding) {
         // The loop below accumulates into y, so it must start from zero.
         std::fill(y->begin(), y->end(), 0.0f);
         for (const InputFrame &c : channels)
            for (std::size_t j = 0; j < n; ++j) (*y)[j] = (*y)[j] + (*c)[j];
      } else {
         for (int c = 0; c < nc; ++c) dsp::interleave(*channels[c], nc, c, *y);
      }
      out[count] = y;
   }
};

static int dummy_initializer_forMergeChannels =
    Node::addFactory("MergeChannels", new NodeFactory<MergeChannels>("MergeChannels")) + Node::addXPM("MergeChannels", nullptr);

}  // namespace NV
