/*
 * Registers a node that passes the samples of a frame to dsp::absFrame through the apply hook of
 * FrameMap, keeping no state of its own.
 */
#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The magnitude of every element.
class Abs : public FrameMap {
 public:
   Abs(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::absFrame(in, out); }
};

static int dummy_initializer_forAbs =
    Node::addFactory("Abs", new NodeFactory<Abs>("Abs")) + Node::addXPM("Abs", nullptr);

}  // namespace NV
