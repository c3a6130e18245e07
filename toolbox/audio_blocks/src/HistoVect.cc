#include "audio_node.h"

namespace NV {

// A one-hot frame of LENGTH elements, the one at the int the input holds.
class HistoVect : public FrameNode {
   int length;

 public:
   HistoVect(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH", 0);
   }

   void calculate(int, int count, Buffer &out) override {
      const int index = dereference_cast<int>(getInput(inputID, count));
      out[count] = oneHot(*this, length, index);
   }
};

static int dummy_initializer_forHistoVect =
    Node::addFactory("HistoVect", new NodeFactory<HistoVect>("HistoVect")) + Node::addXPM("HistoVect", nullptr);

}  // namespace NV
