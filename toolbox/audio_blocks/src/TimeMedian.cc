#include "dsp_time.h"
#include "time_window.h"

namespace NV {

// The median over the window of each of the first LENGTH coefficients;
// frames before the first are left out of the window.
class TimeMedian : public TimeWindowNode {
   int length;

 public:
   TimeMedian(std::string nodeName, const ParameterSet &params) : TimeWindowNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH", 0);
      lookBack = reachParameter(*this, params, "LOOKBACK");
      lookAhead = reachParameter(*this, params, "LOOKAHEAD");
      keepWindow();
   }

   void calculate(int, int count, Buffer &out) override {
      const Frames frames(*this, std::max(0, count - lookBack), count);
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      asNodeFailure(*this, [&] { dsp::windowMedian(*frames, *y); });
      out[count] = y;
   }
};

static int dummy_initializer_forTimeMedian =
    Node::addFactory("TimeMedian", new NodeFactory<TimeMedian>("TimeMedian")) + Node::addXPM("TimeMedian", nullptr);

}  // namespace NV
