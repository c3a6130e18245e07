#include "audio_node.h"
#include "dsp_cosine.h"

namespace NV {

// The inverse of the orthonormal DCT (type III) of the first LENGTH values
// of each frame.
class IDCT : public FrameNode {
   dsp::FastIdct idct;

 public:
   IDCT(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), idct(lengthParameter(*this, params, "LENGTH")) {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      requireFrameLength(*this, *x, idct.length());
      RCPtr<Vector<float>> y = newFrame(idct.length());
      idct.transform(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forIDCT =
    Node::addFactory("IDCT", new NodeFactory<IDCT>("IDCT")) + Node::addXPM("IDCT", nullptr);

}  // namespace NV
