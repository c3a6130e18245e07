#include "audio_node.h"
#include "dsp_fft.h"

namespace NV {

// The half-complex spectrum of a float frame (any object the conversion table
// turns into one is accepted too).
class FFT : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      RCPtr<Vector<float>> in = getInput(inputID, count);
      const Vector<float> &x = *in;
      RCPtr<Vector<float>> y = newFrame(x.size());
      FFTWrap.rfft(x.data(), y->data(), static_cast<int>(x.size()));
      out[count] = y;
   }
};

static int dummy_initializer_forFFT =
    Node::addFactory("FFT", new NodeFactory<FFT>("FFT")) + Node::addXPM("FFT", nullptr);

}  // namespace NV
