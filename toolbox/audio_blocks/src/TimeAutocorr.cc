#include "dsp_time.h"
#include "time_window.h"

namespace NV {

// The inner products of the oldest frame of the window with every frame of
// it, over INPUTLENGTH values: zeros until a whole window lies behind.
class TimeAutocorr : public TimeWindowNode {
   int inputLength;

 public:
   TimeAutocorr(std::string nodeName, const ParameterSet &params) : TimeWindowNode(std::move(nodeName), params) {
      inputLength = lengthParameter(*this, params, "INPUTLENGTH", 0);
      lookAhead = reachParameter(*this, params, "LOOKAHEAD");
      lookBack = reachParameter(*this, params, "LOOKBACK");
      keepWindow();
   }

   void calculate(int, int count, Buffer &out) override {
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(windowSize()));
      if (count < lookBack) {
         std::fill(y->begin(), y->end(), 0.0f);
      } else {
         const Frames frames(*this, count - lookBack, count, true);
         asNodeFailure(*this, [&] { dsp::lagProducts(*frames, inputLength, *y); });
      }
      out[count] = y;
   }
};

static int dummy_initializer_forTimeAutocorr =
    Node::addFactory("TimeAutocorr", new NodeFactory<TimeAutocorr>("TimeAutocorr")) +
    Node::addXPM("TimeAutocorr", nullptr);

}  // namespace NV
