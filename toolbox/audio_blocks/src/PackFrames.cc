/*
 * Builds one long output frame from a window of input frames. The constructor fixes the window and
 * bounds the output size, and calculate gathers the frames for one count and leaves the joining to
 * dsp::packFrames.
 */
#include "audio_node.h"
#include "dsp_assembly.h"
#include "time_window.h"

namespace NV {

// Frames count - BACK to count + FRONT, LENGTH samples of each, back to
// back; frames before the first are zeros.
class PackFrames : public TimeWindowNode {
   int length;

 public:
   PackFrames(std::string nodeName, const ParameterSet &params) : TimeWindowNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH", 0);
      lookAhead = reachParameter(*this, params, "FRONT");
      lookBack = reachParameter(*this, params, "BACK");
      // Widened before multiplying, so a large product can't wrap in int and slip under the limit.
      if (static_cast<long long>(windowSize()) * length > dsp::kMaxLength)
         refuseFor(*this, "LENGTH * (FRONT + BACK + 1) is too large");
      keepWindow();
   }

   void calculate(int, int count, Buffer &out) override {
      const Frames frames(*this, std::max(0, count - lookBack), count);
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(windowSize()) * static_cast<std::size_t>(length));
      asNodeFailure(*this, [&] {
         // The first argument is how many window frames would lie before frame 0: with BACK 3 and
         // count 1, frames starts at 0 and 2 are missing.
         dsp::packFrames(static_cast<std::size_t>(std::max(0, lookBack - count)), *frames,
                         static_cast<std::size_t>(length), *y);
      });
      out[count] = y;
   }
};

static int dummy_initializer_forPackFrames =
    Node::addFactory("PackFrames", new NodeFactory<PackFrames>("PackFrames")) + Node::addXPM("PackFrames", nullptr);

}  // namespace NV
