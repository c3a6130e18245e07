#include <algorithm>

#include "audio_node.h"

namespace NV {

// INPUT1 followed by INPUT2.
class Concatenate : public BufferedNode {
   int input1ID;
   int input2ID;

 public:
   Concatenate(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      input1ID = addInput("INPUT1");
      input2ID = addInput("INPUT2");
      addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame a(getInput(input1ID, count));
      const InputFrame b(getInput(input2ID, count));
      RCPtr<Vector<float>> y = newFrame(a->size() + b->size());
      std::copy(b->begin(), b->end(), std::copy(a->begin(), a->end(), y->begin()));
      out[count] = y;
   }
};

static int dummy_initializer_forConcatenate =
    Node::addFactory("Concatenate", new NodeFactory<Concatenate>("Concatenate")) +
    Node::addXPM("Concatenate", nullptr);

}  // namespace NV
