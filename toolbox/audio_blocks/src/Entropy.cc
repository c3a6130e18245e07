#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The entropy of the frame's energy distribution, as a frame of one element.
class Entropy : public FrameMeasure {
 public:
   Entropy(std::string nodeName, const ParameterSet &params)
       : FrameMeasure(std::move(nodeName), params, Form::Frame) {}

 protected:
   float measure(std::span<const float> x) override { return dsp::entropy(x); }
};

static int dummy_initializer_forEntropy =
    Node::addFactory("Entropy", new NodeFactory<Entropy>("Entropy")) + Node::addXPM("Entropy", nullptr);

}  // namespace NV
