/*
 * Blends three input frames of the same count into one output frame of LENGTH samples. The window
 * depends on LENGTH alone, so initialize builds it once and calculate reuses it for every frame;
 * initialize must therefore run before the first calculate.
 */
#include <vector>

#include "audio_node.h"
#include "dsp_assembly.h"

namespace NV {

// Cross-fades the CENTER frame with LEFT over its first half and RIGHT over
// its second through a periodic Hann window.
class SmoothAdd : public BufferedNode {
   int leftID;
   int centerID;
   int rightID;
   int length;
   std::vector<float> window;

 public:
   SmoothAdd(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      leftID = addInput("LEFT");
      centerID = addInput("CENTER");
      rightID = addInput("RIGHT");
      addOutput("OUTPUT");
      length = lengthParameter(*this, params, "LENGTH", 0);
   }

   void initialize() override {
      window = dsp::periodicHann(static_cast<std::size_t>(length));
      BufferedNode::initialize();
   }

   // All three inputs are read at the same count: LEFT and RIGHT are earlier or later frames only
   // if the network feeds them so.
   void calculate(int, int count, Buffer &out) override {
      const InputFrame left(getInput(leftID, count));
      const InputFrame center(getInput(centerID, count));
      const InputFrame right(getInput(rightID, count));
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      // The window and the output are both sized from LENGTH, not from the inputs.
      asNodeFailure(*this, [&] { dsp::smoothAdd(*left, *center, *right, window, *y); });
      out[count] = y;
   }
};

static int dummy_initializer_forSmoothAdd =
    Node::addFactory("SmoothAdd", new NodeFactory<SmoothAdd>("SmoothAdd")) + Node::addXPM("SmoothAdd", nullptr);

}  // namespace NV
