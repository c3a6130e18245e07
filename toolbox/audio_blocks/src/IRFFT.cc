#include "audio_node.h"
#include "dsp_fft.h"

namespace NV {

// 2m samples from m complex bins (times 2m, the inverse being unnormalised);
// the Nyquist bin is taken as 0.
class IRFFT : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      ObjectRef in = getInput(inputID, count);
      const auto &x = object_cast<Vector<std::complex<float>>>(in);
      if (x.empty()) refuseFor(*this, "Input frame is empty");
      RCPtr<Vector<float>> y = newFrame(2 * x.size());
      dsp::complexInverse(x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forIRFFT =
    Node::addFactory("IRFFT", new NodeFactory<IRFFT>("IRFFT")) + Node::addXPM("IRFFT", nullptr);

}  // namespace NV
