/*
 * Joins the two inputs' frames of the same count into one new frame, whose size is the sum of
 * theirs.
 */
#include <algorithm>

#include "audio_node.h"

namespace NV {

// INPUT1 followed by INPUT2.
class Concatenate : public FramePair {
 public:
   Concatenate(std::string nodeName, const ParameterSet &params)
       : FramePair(std::move(nodeName), params, "INPUT1", "INPUT2") {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame a(getInput(firstID, count));
      const InputFrame b(getInput(secondID, count));
      RCPtr<Vector<float>> y = newFrame(a->size() + b->size());
      // The inner copy runs first and returns the position after its last element, where the
      // second frame starts: with sizes 3 and 2, b begins at index 3.
      std::copy(b->begin(), b->end(), std::copy(a->begin(), a->end(), y->begin()));
      out[count] = y;
   }
};

static int dummy_initializer_forConcatenate =
    Node::addFactory("Concatenate", new NodeFactory<Concatenate>("Concatenate")) +
    Node::addXPM("Concatenate", nullptr);

}  // namespace NV
