#include "audio_node.h"
#include "dsp_fft.h"

namespace NV {

// The complex conjugate of every element of a complex frame.
class Conj : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      ObjectRef in = getInput(inputID, count);
      const auto &x = object_cast<Vector<std::complex<float>>>(in);
      RCPtr<Vector<std::complex<float>>> y(Vector<std::complex<float>>::alloc(x.size()));
      dsp::conjugate(x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forConj =
    Node::addFactory("Conj", new NodeFactory<Conj>("Conj")) + Node::addXPM("Conj", nullptr);

}  // namespace NV
