#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// A polynomial of every element of INPUT, its coefficients (constant term
// first) the frame COEF of the same count.
class Poly : public FramePair {
 public:
   Poly(std::string nodeName, const ParameterSet &params)
       : FramePair(std::move(nodeName), params, "INPUT", "COEF") {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(firstID, count));
      const InputFrame coef(getInput(secondID, count));
      RCPtr<Vector<float>> y = newFrame(x->size());
      dsp::polyFrame(*x, *coef, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forPoly =
    Node::addFactory("Poly", new NodeFactory<Poly>("Poly")) + Node::addXPM("Poly", nullptr);

}  // namespace NV
