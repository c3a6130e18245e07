#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The frame divided by the (signed) sum of its elements.
class Normalize : public FrameMap {
 public:
   Normalize(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::normalizeFrame(in, out); }
};

static int dummy_initializer_forNormalize =
    Node::addFactory("Normalize", new NodeFactory<Normalize>("Normalize")) + Node::addXPM("Normalize", nullptr);

}  // namespace NV
