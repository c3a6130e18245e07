#include "audio_node.h"
#include "dsp_filter.h"

namespace NV {

// An all-pole filter over the samples of each frame, its denominator
// arriving on FILTER; the recursion goes on through the previous output frame.
class IIR : public FramePair {
   int outputID = 0;

 public:
   IIR(std::string nodeName, const ParameterSet &params) : FramePair(std::move(nodeName), params, "INPUT", "FILTER") {}

   void initialize() override {
      outputs[outputID].lookBack += 1;
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(firstID, count));
      const InputFrame a(getInput(secondID, count));
      const NeighbourFrame previous = count > 0 ? NeighbourFrame(getOutput(outputID, count - 1)) : NeighbourFrame();
      RCPtr<Vector<float>> y = newFrame(x->size());
      asNodeFailure(*this, [&] { dsp::iirBlock(*x, *previous, *a, *y); });
      out[count] = y;
   }
};

static int dummy_initializer_forIIR =
    Node::addFactory("IIR", new NodeFactory<IIR>("IIR")) + Node::addXPM("IIR", nullptr);

}  // namespace NV
