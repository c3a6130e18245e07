#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The mean square of the frame (no root is taken), as a float.
class RMS : public FrameMeasure {
 public:
   RMS(std::string nodeName, const ParameterSet &params)
       : FrameMeasure(std::move(nodeName), params, Form::Scalar) {}

 protected:
   float measure(std::span<const float> x) override { return dsp::meanSquare(x); }
};

static int dummy_initializer_forRMS =
    Node::addFactory("RMS", new NodeFactory<RMS>("RMS")) + Node::addXPM("RMS", nullptr);

}  // namespace NV
