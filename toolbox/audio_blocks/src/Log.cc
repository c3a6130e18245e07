#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// ln(x + FLT_MIN) of every element; FAST uses the table logarithm.
class Log : public FrameMap {
   bool fast;
 public:
   Log(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params), fast(optionalParameter<bool>(params, "FAST", false)) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::logFrame(in, out, fast); }
};

static int dummy_initializer_forLog =
    Node::addFactory("Log", new NodeFactory<Log>("Log")) + Node::addXPM("Log", nullptr);

}  // namespace NV
