#include <optional>
#include <vector>

#include "audio_node.h"
#include "dsp_mean.h"

namespace NV {

// Subtracts the mean of a sliding window of frames, LOOKBACK before and
// LOOKAHEAD after the current one, weighted to favour the newest slightly.
// The window sum is updated by one removal and one addition per frame.
class CMS : public FrameNode {
   int length;
   int lookBack;
   int lookAhead;
   dsp::WindowWeights weights;
   std::vector<double> sum;
   bool started = false;
   int total = 0;

   InputFrame frameAt(int count) {
      InputFrame f(getInput(inputID, count));
      requireFrameLength(*this, *f, length);
      return f;
   }

 public:
   CMS(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inOrder = true;
      length = lengthParameter(*this, params, "LENGTH");
      lookBack = reachParameter(*this, params, "LOOKBACK");
      lookAhead = reachParameter(*this, params, "LOOKAHEAD");
      // An empty window would leave nothing to average.
      if (lookAhead + lookBack == 0) refuseFor(*this, "LOOKAHEAD and LOOKBACK are both 0");
      inputsCache[inputID].lookAhead = lookAhead;
      inputsCache[inputID].lookBack = lookBack;
      weights = dsp::windowWeights(lookAhead + lookBack);
      sum.assign(static_cast<std::size_t>(length), 0.0);
   }

   void initialize() override {
      std::fill(sum.begin(), sum.end(), 0.0);
      total = 0;
      BufferedNode::initialize();
   }

   void reset() override {
      std::fill(sum.begin(), sum.end(), 0.0);
      total = 0;
      started = false;
      BufferedNode::reset();
   }

   void calculate(int, int count, Buffer &out) override {
      // Every frame is read, and checked, before the window changes, so that a
      // refused frame leaves the window as it was for the next try.
      const InputFrame x = frameAt(count);
      std::vector<InputFrame> startUp;
      if (!started)
         for (int i = 0; i < lookAhead; ++i) startUp.push_back(frameAt(count + i));
      // Nothing leaves the window before frame LOOKBACK.
      std::optional<InputFrame> leaving;
      if (count >= lookBack) leaving.emplace(frameAt(count - lookBack));
      const InputFrame entering = frameAt(count + lookAhead);

      for (const InputFrame &f : startUp) dsp::addFrame(sum, *f);
      total += static_cast<int>(startUp.size());
      started = true;
      if (leaving) --total;
      dsp::slideWindow(sum, leaving ? std::span<const float>(**leaving) : std::span<const float>(),
                       weights.leaving, *entering);
      ++total;
      const float scale = static_cast<float>(1.0 / total / weights.mean);
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      dsp::subtractScaled(*x, sum, scale, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forCMS =
    Node::addFactory("CMS", new NodeFactory<CMS>("CMS")) + Node::addXPM("CMS", nullptr);

}  // namespace NV
