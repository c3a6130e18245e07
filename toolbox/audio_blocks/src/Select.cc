#include <algorithm>

#include "audio_node.h"

namespace NV {

// Elements START to END (inclusive) of the input frame.
class Select : public FrameNode {
   int first;
   int last;

 public:
   Select(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      first = dereference_cast<int>(params.get("START"));
      last = dereference_cast<int>(params.get("END"));
      construct_assert(first >= 0, "START must not be negative", __FILE__, __LINE__);
      construct_assert(first <= static_cast<long long>(last) + 1, "START lies more than one past END", __FILE__,
                       __LINE__);
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      rt_assert(last < static_cast<long long>(x->size()), "Input vector too short", __FILE__, __LINE__);
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(last - first + 1));
      std::copy(x->begin() + first, x->begin() + last + 1, y->begin());
      out[count] = y;
   }
};

static int dummy_initializer_forSelect =
    Node::addFactory("Select", new NodeFactory<Select>("Select")) + Node::addXPM("Select", nullptr);

}  // namespace NV
