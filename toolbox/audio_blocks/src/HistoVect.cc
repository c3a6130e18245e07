#include "audio_node.h"

namespace NV {

// A one-hot frame of LENGTH elements, the one at the int the input holds.
class HistoVect : public OneHotNode {
 public:
   using OneHotNode::OneHotNode;

   void calculate(int, int count, Buffer &out) override {
      out[count] = oneHot(dereference_cast<int>(getInput(inputID, count)));
   }
};

static int dummy_initializer_forHistoVect =
    Node::addFactory("HistoVect", new NodeFactory<HistoVect>("HistoVect")) + Node::addXPM("HistoVect", nullptr);

}  // namespace NV
