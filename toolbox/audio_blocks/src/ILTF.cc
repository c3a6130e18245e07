#include "long_term_filter.h"

namespace NV {

// The long-term synthesis filter y[n] = x[n] + g y[n - T], fed back through
// its own previous output frame.
class ILTF : public LongTermFilter {
 public:
   using LongTermFilter::LongTermFilter;

   void initialize() override {
      outputs[outputID].lookBack += 1;
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(firstID, count));
      const NeighbourFrame previous = count > 0 ? NeighbourFrame(getOutput(outputID, count - 1)) : NeighbourFrame();
      out[count] = filtered(count, *x, *previous, true);
   }
};

static int dummy_initializer_forILTF =
    Node::addFactory("ILTF", new NodeFactory<ILTF>("ILTF")) + Node::addXPM("ILTF", nullptr);

}  // namespace NV
