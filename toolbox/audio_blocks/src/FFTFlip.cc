#include "audio_node.h"
#include "dsp_fft.h"

namespace NV {

// A one-sided spectrum of n values unfolded into a symmetric one of 2n.
class FFTFlip : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (x->empty()) refuseFor(*this, "Input frame is empty");
      RCPtr<Vector<float>> y = newFrame(2 * x->size());
      dsp::fftFlip(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forFFTFlip =
    Node::addFactory("FFTFlip", new NodeFactory<FFTFlip>("FFTFlip")) + Node::addXPM("FFTFlip", nullptr);

}  // namespace NV
