/*
 * Raises frame elements to a fixed power through dsp::powFrame, one frame at a time with nothing
 * carried between frames.
 */
#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// x^EXP for every positive element, 0 for the others.
class Pow : public FrameMap {
   float exponent;
 public:
   // EXP is read once here, so a running node keeps one exponent.
   Pow(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params), exponent(dereference_cast<float>(params.get("EXP"))) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::powFrame(in, out, exponent); }
};

static int dummy_initializer_forPow =
    Node::addFactory("Pow", new NodeFactory<Pow>("Pow")) + Node::addXPM("Pow", nullptr);

}  // namespace NV
