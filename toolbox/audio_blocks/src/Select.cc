/*
 * Copies a fixed slice out of each input frame, with the range checked at construction and its end
 * checked again against every frame.
 */
#include <algorithm>

#include "audio_node.h"

namespace NV {

// Elements START to END (inclusive) of the input frame.
class Select : public FrameNode {
   IndexRange range;

 public:
   Select(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), range(rangeParameters(*this, params)) {
      // START 5 with END 4 passes and gives empty frames; START 5 with END 3 is refused, since the
      // output size would be negative.
      if (range.first > static_cast<long long>(range.last) + 1)
         refuseFor(*this, "START lies more than one past END");
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      // END is inclusive, so it must stay below the size.
      if (range.last >= static_cast<long long>(x->size())) refuseFor(*this, "Input vector too short");
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(range.last - range.first + 1));
      std::copy(x->begin() + range.first, x->begin() + range.last + 1, y->begin());
      out[count] = y;
   }
};

static int dummy_initializer_forSelect =
    Node::addFactory("Select", new NodeFactory<Select>("Select")) + Node::addXPM("Select", nullptr);

}  // namespace NV
