#include "audio_node.h"
#include "dsp_fft.h"

namespace NV {

// The power spectrum of a half-complex spectrum of n values: n/2 values, the
// Nyquist bin of an even n left out.
class PS : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (x->size() < 2) refuseFor(*this, "A spectrum needs at least 2 values");
      RCPtr<Vector<float>> y = newFrame(x->size() / 2);
      dsp::powerSpectrum(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forPS =
    Node::addFactory("PS", new NodeFactory<PS>("PS")) + Node::addXPM("PS", nullptr);

}  // namespace NV
