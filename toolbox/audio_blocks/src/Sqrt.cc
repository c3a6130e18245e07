/*
 * Applies dsp::sqrtFrame to each frame; the class adds no parameters or state of its own, so an
 * output depends on its input frame alone.
 */
#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The square root of every element.
class Sqrt : public FrameMap {
 public:
   Sqrt(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::sqrtFrame(in, out); }
};

static int dummy_initializer_forSqrt =
    Node::addFactory("Sqrt", new NodeFactory<Sqrt>("Sqrt")) + Node::addXPM("Sqrt", nullptr);

}  // namespace NV
