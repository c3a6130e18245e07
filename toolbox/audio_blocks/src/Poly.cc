#include "audio_node.h"
#include "dsp_frame.h"

namespace NV {

// A polynomial of every element of INPUT, its coefficients (constant term
// first) the frame COEF of the same count.
class Poly : public BufferedNode {
   int inputID;
   int coefID;

 public:
   Poly(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      coefID = addInput("COEF");
      addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const InputFrame coef(getInput(coefID, count));
      RCPtr<Vector<float>> y = newFrame(x->size());
      dsp::polyFrame(*x, *coef, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forPoly =
    Node::addFactory("Poly", new NodeFactory<Poly>("Poly")) + Node::addXPM("Poly", nullptr);

}  // namespace NV
