#include "dsp_time.h"
#include "time_window.h"

namespace NV {

// How spread out the window's frames are: the mean squared distance from
// each to its nearest neighbour; 0 until a whole window lies behind.
class TimeEntropy : public TimeWindowNode {
 public:
   TimeEntropy(std::string nodeName, const ParameterSet &params) : TimeWindowNode(std::move(nodeName), params) {
      lookAhead = reachParameter(*this, params, "LOOKAHEAD");
      lookBack = reachParameter(*this, params, "LOOKBACK");
      keepWindow();
   }

   void calculate(int, int count, Buffer &out) override {
      RCPtr<Vector<float>> y = newFrame(1);
      if (count < lookBack) {
         (*y)[0] = 0.0f;
      } else {
         const Frames frames(*this, count - lookBack, count);
         (*y)[0] = asNodeFailure(*this, [&] { return dsp::meanNearestDistance(*frames); });
      }
      out[count] = y;
   }
};

static int dummy_initializer_forTimeEntropy =
    Node::addFactory("TimeEntropy", new NodeFactory<TimeEntropy>("TimeEntropy")) + Node::addXPM("TimeEntropy", nullptr);

}  // namespace NV
