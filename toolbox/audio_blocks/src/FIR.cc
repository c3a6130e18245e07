#include "audio_node.h"
#include "dsp_filter.h"
#include "net_types.h"

namespace NV {

// An FIR filter over the samples of each frame, its taps arriving on FILTER;
// CONTINUOUS carries it across the frame boundaries, NONCAUSAL taps looking
// ahead into the next frame.
class FIR : public FrameNode {
   int filterID;
   int advance;
   bool continuous;

   // A bool gives its value, an int true when non-zero, anything else true.
   static bool continuity(const ParameterSet &params) {
      if (!params.exist("CONTINUOUS")) return true;
      const ObjectRef value = params.get("CONTINUOUS");
      if (auto *b = dynamic_cast<GenericType<bool> *>(value.get())) return b->val();
      if (auto *i = dynamic_cast<GenericType<int> *>(value.get())) return i->val() != 0;
      return true;
   }

 public:
   FIR(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      filterID = addInput("FILTER");
      advance = optionalParameter<int>(params, "NONCAUSAL", 0);
      if (advance < 0) refuseFor(*this, "NONCAUSAL must not be negative");
      continuous = continuity(params);
      if (continuous) {
         inputsCache[inputID].lookBack = 1;
         if (advance != 0) inputsCache[inputID].lookAhead = 1;
      }
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const InputFrame h(getInput(filterID, count));
      const NeighbourFrame previous =
          continuous && count > 0 ? NeighbourFrame(getInput(inputID, count - 1)) : NeighbourFrame();
      const NeighbourFrame next =
          continuous && advance != 0 ? NeighbourFrame(getInput(inputID, count + 1)) : NeighbourFrame();
      RCPtr<Vector<float>> y = newFrame(x->size());
      asNodeFailure(*this, [&] { dsp::firBlock(*x, *previous, *next, *h, advance, *y); });
      out[count] = y;
   }
};

static int dummy_initializer_forFIR =
    Node::addFactory("FIR", new NodeFactory<FIR>("FIR")) + Node::addXPM("FIR", nullptr);

}  // namespace NV
