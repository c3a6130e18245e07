#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The largest element among indices START to END (inclusive) and its index,
// as a frame of two elements. A range with START above END finds nothing.
class ArgMax : public FrameNode {
   int first;
   int last;

 public:
   ArgMax(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      first = dereference_cast<int>(params.get("START"));
      last = dereference_cast<int>(params.get("END"));
      construct_assert(first >= 0, "START must not be negative", __FILE__, __LINE__);
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      rt_assert(first > last || static_cast<std::size_t>(last) < x->size(), "END lies past the end of the frame",
                __FILE__, __LINE__);
      const dsp::Peak peak = dsp::argMax(*x, first, last);
      RCPtr<Vector<float>> y = newFrame(2);
      (*y)[0] = peak.value;
      (*y)[1] = static_cast<float>(peak.index);
      out[count] = y;
   }
};

static int dummy_initializer_forArgMax =
    Node::addFactory("ArgMax", new NodeFactory<ArgMax>("ArgMax")) + Node::addXPM("ArgMax", nullptr);

}  // namespace NV
