#include "audio_node.h"
#include "dsp_assembly.h"

namespace NV {

// Overlap-add of frames that overlap by half: the middle half of each frame
// with the neighbours' overlapping quarters added on. Undoes Overlap to
// twice the length.
class OverlapAndAdd : public FrameNode {
 public:
   OverlapAndAdd(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inputsCache[inputID].lookAhead = 1;
      inputsCache[inputID].lookBack = 1;
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const NeighbourFrame prev = count > 0 ? NeighbourFrame(getInput(inputID, count - 1)) : NeighbourFrame();
      const InputFrame next(getInput(inputID, count + 1));
      RCPtr<Vector<float>> y = newFrame(x->size() / 2);
      asNodeFailure(*this, [&] { dsp::overlapAdd(count > 0 ? dsp::Neighbour(*prev) : std::nullopt, *x, *next, *y); });
      out[count] = y;
   }
};

static int dummy_initializer_forOverlapAndAdd =
    Node::addFactory("OverlapAndAdd", new NodeFactory<OverlapAndAdd>("OverlapAndAdd")) +
    Node::addXPM("OverlapAndAdd", nullptr);

}  // namespace NV
