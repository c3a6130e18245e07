#include <cmath>

#include "audio_node.h"

namespace NV {

// A one-hot frame of LENGTH elements, the one at the index held (truncated)
// by element 0 of the input frame.
class Index2Vector : public OneHotNode {
 public:
   using OneHotNode::OneHotNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (x->empty()) refuseFor(*this, "Input frame is empty");
      out[count] = oneHot(std::trunc((*x)[0]));
   }
};

static int dummy_initializer_forIndex2Vector =
    Node::addFactory("Index2Vector", new NodeFactory<Index2Vector>("Index2Vector")) +
    Node::addXPM("Index2Vector", nullptr);

}  // namespace NV
