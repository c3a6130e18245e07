/*
 * Computes a long-term prediction residual, drawing its past from the previous input frame, where
 * ILTF uses its own previous output.
 */
#include "long_term_filter.h"

namespace NV {

// The long-term prediction error x[n] - g x[n - T].
class LTF : public LongTermFilter {
 public:
   LTF(std::string nodeName, const ParameterSet &params) : LongTermFilter(std::move(nodeName), params) {
      // calculate also asks for frame count - 1.
      inputsCache[firstID].lookBack = 1;
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(firstID, count));
      const NeighbourFrame previous = count > 0 ? NeighbourFrame(getInput(firstID, count - 1)) : NeighbourFrame();
      // false selects the non-recursive form; ILTF passes true.
      out[count] = filtered(count, *x, *previous, false);
   }
};

static int dummy_initializer_forLTF =
    Node::addFactory("LTF", new NodeFactory<LTF>("LTF")) + Node::addXPM("LTF", nullptr);

}  // namespace NV
