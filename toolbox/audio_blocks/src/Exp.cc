#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// e^x of every element; FAST uses the table exponential.
class Exp : public FrameMap {
   bool fast;
 public:
   Exp(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params), fast(optionalParameter<bool>(params, "FAST", false)) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::expFrame(in, out, fast); }
};

static int dummy_initializer_forExp =
    Node::addFactory("Exp", new NodeFactory<Exp>("Exp")) + Node::addXPM("Exp", nullptr);

}  // namespace NV
