/*
 * Scales float frames by a constant: FrameMap supplies the input and output spans, and apply
 * passes them to dsp::gainFrame.
 */
#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// Every element times GAIN.
class Gain : public FrameMap {
   // Fixed at construction, so one factor serves every frame.
   float gain;
 public:
   Gain(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params), gain(dereference_cast<float>(params.get("GAIN"))) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::gainFrame(in, out, gain); }
};

static int dummy_initializer_forGain =
    Node::addFactory("Gain", new NodeFactory<Gain>("Gain")) + Node::addXPM("Gain", nullptr);

}  // namespace NV
