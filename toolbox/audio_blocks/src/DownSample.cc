/*
 * Thins each frame on its own through dsp::downSample, so no sampling position is carried from one
 * frame to the next.
 */
#include "audio_node.h"
#include "dsp_rate.h"

namespace NV {

// Every FACTOR-th sample, from the first, without filtering.
class DownSample : public FrameNode {
   int factor;

 public:
   DownSample(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), factor(lengthParameter(*this, params, "FACTOR")) {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      // Integer division drops the remainder: 10 samples with FACTOR 4 give 2 values, and a frame
      // shorter than FACTOR gives an empty one.
      RCPtr<Vector<float>> y = newFrame(x->size() / static_cast<std::size_t>(factor));
      dsp::downSample(*x, factor, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forDownSample =
    Node::addFactory("DownSample", new NodeFactory<DownSample>("DownSample")) + Node::addXPM("DownSample", nullptr);

}  // namespace NV
