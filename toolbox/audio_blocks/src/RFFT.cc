#include "audio_node.h"
#include "dsp_fft.h"

namespace NV {

// The first (n+1)/2 complex bins of the spectrum of a float frame of n values.
class RFFT : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (x->empty()) refuseFor(*this, "Input frame is empty");
      RCPtr<Vector<std::complex<float>>> y(Vector<std::complex<float>>::alloc((x->size() + 1) / 2));
      dsp::complexSpectrum(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forRFFT =
    Node::addFactory("RFFT", new NodeFactory<RFFT>("RFFT")) + Node::addXPM("RFFT", nullptr);

}  // namespace NV
