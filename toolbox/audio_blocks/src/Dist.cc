#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The cosine of the angle between two frames of the same length, as a float.
class Dist : public FramePair {
 public:
   Dist(std::string nodeName, const ParameterSet &params)
       : FramePair(std::move(nodeName), params, "INPUT1", "INPUT2") {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame a(getInput(firstID, count));
      const InputFrame b(getInput(secondID, count));
      if (a->size() != b->size()) refuseFor(*this, "Vector size don't match");
      out[count] = ObjectRef(NetCType<float>::alloc(dsp::cosineSimilarity(*a, *b)));
   }
};

static int dummy_initializer_forDist =
    Node::addFactory("Dist", new NodeFactory<Dist>("Dist")) + Node::addXPM("Dist", nullptr);

}  // namespace NV
