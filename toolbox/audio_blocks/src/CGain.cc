#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// Every element of INPUT times the first element of GAIN, a frame of its own.
class CGain : public FramePair {
 public:
   CGain(std::string nodeName, const ParameterSet &params)
       : FramePair(std::move(nodeName), params, "INPUT", "GAIN") {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(firstID, count));
      const InputFrame gain(getInput(secondID, count));
      if (gain->empty()) refuseFor(*this, "GAIN is an empty frame");
      RCPtr<Vector<float>> y = newFrame(x->size());
      dsp::gainFrame(*x, *y, (*gain)[0]);
      out[count] = y;
   }
};

static int dummy_initializer_forCGain =
    Node::addFactory("CGain", new NodeFactory<CGain>("CGain")) + Node::addXPM("CGain", nullptr);

}  // namespace NV
