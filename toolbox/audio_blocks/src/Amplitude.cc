#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// sqrt(0.0001 + sum x^2), as a frame of one element.
class Amplitude : public FrameMeasure {
 public:
   Amplitude(std::string nodeName, const ParameterSet &params)
       : FrameMeasure(std::move(nodeName), params, Form::Frame) {}

 protected:
   float measure(std::span<const float> x) override { return dsp::amplitude(x); }
};

static int dummy_initializer_forAmplitude =
    Node::addFactory("Amplitude", new NodeFactory<Amplitude>("Amplitude")) + Node::addXPM("Amplitude", nullptr);

}  // namespace NV
