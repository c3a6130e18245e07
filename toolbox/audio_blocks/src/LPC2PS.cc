#include "audio_node.h"
#include "dsp_lpc.h"

namespace NV {

// The power spectrum, on OUTPUTLENGTH bins, of the all-pole model of a
// predictor with unit gain.
class LPC2PS : public FrameNode {
   int length;

 public:
   LPC2PS(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "OUTPUTLENGTH");
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame a(getInput(inputID, count));
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      dsp::powerSpectrumOfLpc(*a, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forLPC2PS =
    Node::addFactory("LPC2PS", new NodeFactory<LPC2PS>("LPC2PS")) + Node::addXPM("LPC2PS", nullptr);

}  // namespace NV
