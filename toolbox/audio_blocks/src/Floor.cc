/*
 * Clamps float frames from below: FrameMap supplies the input and output spans, and apply passes
 * them to dsp::floorFrame with the limit.
 */
#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// Every element raised to at least THRESH.
class Floor : public FrameMap {
   // Read once at construction; apply never changes it.
   float threshold;
 public:
   Floor(std::string nodeName, const ParameterSet &params)
       : FrameMap(std::move(nodeName), params), threshold(dereference_cast<float>(params.get("THRESH"))) {}

 protected:
   void apply(std::span<const float> in, std::span<float> out) override { dsp::floorFrame(in, out, threshold); }
};

static int dummy_initializer_forFloor =
    Node::addFactory("Floor", new NodeFactory<Floor>("Floor")) + Node::addXPM("Floor", nullptr);

}  // namespace NV
