/*
 * Splits interleaved frames into channels, one output port per channel. Each call to calculate
 * serves a single port and pulls the input frame for itself, so the channels of one count are
 * computed independently.
 */
#include <algorithm>
#include <vector>

#include "channel_ports.h"
#include "dsp_rate.h"

namespace NV {

// One channel's frame per output from an interleaved frame.
class SeparChannels : public BufferedNode {
   int inputID;
   std::vector<int> channelIDs;

 public:
   SeparChannels(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      for (const std::string &name : channelPortNames(*this, params)) channelIDs.push_back(addOutput(name));
   }

   void calculate(int output_id, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const int channels = static_cast<int>(channelIDs.size());
      // A port's place in channelIDs is its channel number, so the order in which the constructor
      // adds outputs decides which samples each one gets.
      const int c = static_cast<int>(std::find(channelIDs.begin(), channelIDs.end(), output_id) - channelIDs.begin());
      // Integer division: 10 values over 4 channels give 2 per output.
      RCPtr<Vector<float>> y = newFrame(x->size() / static_cast<std::size_t>(channels));
      dsp::deinterleave(*x, channels, c, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forSeparChannels =
    Node::addFactory("SeparChannels", new NodeFactory<SeparChannels>("SeparChannels")) + Node::addXPM("SeparChannels", nullptr);

}  // namespace NV
