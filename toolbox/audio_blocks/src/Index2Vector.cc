#include <cmath>

#include "audio_node.h"

namespace NV {

// A one-hot frame of LENGTH elements, the one at the index held (truncated)
// by element 0 of the input frame.
class Index2Vector : public FrameNode {
   int length;

 public:
   Index2Vector(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH", 0);
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      rt_assert(!x->empty(), "Input frame is empty", __FILE__, __LINE__);
      out[count] = oneHot(*this, length, std::trunc((*x)[0]));
   }
};

static int dummy_initializer_forIndex2Vector =
    Node::addFactory("Index2Vector", new NodeFactory<Index2Vector>("Index2Vector")) +
    Node::addXPM("Index2Vector", nullptr);

}  // namespace NV
