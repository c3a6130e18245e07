#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// The largest element among indices START to END (inclusive) and its index,
// as a frame of two elements. A range with START above END finds nothing.
class ArgMax : public FrameNode {
   IndexRange range;

 public:
   ArgMax(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), range(rangeParameters(*this, params)) {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (range.first <= range.last && static_cast<std::size_t>(range.last) >= x->size())
         refuseFor(*this, "END lies past the end of the frame");
      const dsp::Peak peak = dsp::argMax(*x, range.first, range.last);
      RCPtr<Vector<float>> y = newFrame(2);
      (*y)[0] = peak.value;
      (*y)[1] = static_cast<float>(peak.index);
      out[count] = y;
   }
};

static int dummy_initializer_forArgMax =
    Node::addFactory("ArgMax", new NodeFactory<ArgMax>("ArgMax")) + Node::addXPM("ArgMax", nullptr);

}  // namespace NV
