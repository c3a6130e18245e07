#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// How many times the frame changes sign, as a float.
class ZCrossing : public FrameMeasure {
 public:
   ZCrossing(std::string nodeName, const ParameterSet &params)
       : FrameMeasure(std::move(nodeName), params, Form::Scalar) {}

 protected:
   float measure(std::span<const float> x) override { return dsp::zeroCrossings(x); }
};

static int dummy_initializer_forZCrossing =
    Node::addFactory("ZCrossing", new NodeFactory<ZCrossing>("ZCrossing")) + Node::addXPM("ZCrossing", nullptr);

}  // namespace NV
