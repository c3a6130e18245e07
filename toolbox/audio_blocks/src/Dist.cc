#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The cosine of the angle between two frames of the same length, as a float.
class Dist : public BufferedNode {
   int input1ID;
   int input2ID;

 public:
   Dist(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      input1ID = addInput("INPUT1");
      input2ID = addInput("INPUT2");
      addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame a(getInput(input1ID, count));
      const InputFrame b(getInput(input2ID, count));
      rt_assert(a->size() == b->size(), "Vector size don't match", __FILE__, __LINE__);
      out[count] = ObjectRef(NetCType<float>::alloc(dsp::cosineSimilarity(*a, *b)));
   }
};

static int dummy_initializer_forDist =
    Node::addFactory("Dist", new NodeFactory<Dist>("Dist")) + Node::addXPM("Dist", nullptr);

}  // namespace NV
