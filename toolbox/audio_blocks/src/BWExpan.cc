/*
 * Scales each input frame through dsp::bandwidthExpand into a new frame of the same size, using a
 * factor read once at construction.
 */
#include <vector>

#include "audio_node.h"
#include "dsp_lpc.h"

namespace NV {

// Element i times GAMMA^i: bandwidth expansion of a predictor.
class BWExpan : public FrameNode {
   float gamma;
   // Handed to bandwidthExpand with every frame; it starts empty and lives as long as the node.
   std::vector<float> powers;

 public:
   BWExpan(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), gamma(dereference_cast<float>(params.get("GAMMA"))) {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      RCPtr<Vector<float>> y = newFrame(x->size());
      dsp::bandwidthExpand(*x, gamma, powers, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forBWExpan =
    Node::addFactory("BWExpan", new NodeFactory<BWExpan>("BWExpan")) + Node::addXPM("BWExpan", nullptr);

}  // namespace NV
