#ifndef NV_RUNNING_MEAN_NODE_H
#define NV_RUNNING_MEAN_NODE_H

#include <vector>

#include "audio_node.h"
#include "dsp_mean.h"

namespace NV {

// Subtracts from every frame the running mean of the frames that count so
// far; which frames count is the node type's affair. The first LENGTH
// elements are processed.
class RunningMeanNode : public FrameNode {
   int length;
   std::vector<float> mean;
   int total = 0;

   void clear() {
      std::fill(mean.begin(), mean.end(), 0.0f);
      total = 0;
   }

 protected:
   // Whether frame count moves the mean; asked once per frame, in order.
   virtual bool counts(int count) = 0;

 public:
   RunningMeanNode(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inOrder = true;
      length = lengthParameter(*this, params, "LENGTH");
      mean.assign(static_cast<std::size_t>(length), 0.0f);
   }

   void initialize() override {
      BufferedNode::initialize();
      clear();
   }

   void reset() override {
      BufferedNode::reset();
      clear();
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      requireFrameLength(*this, *x, length);
      if (counts(count)) dsp::foldIntoMean(mean, *x, dsp::nextAverageWeight(total));
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      dsp::subtractMean(*x, mean, *y);
      out[count] = y;
   }
};

}  // namespace NV

#endif
