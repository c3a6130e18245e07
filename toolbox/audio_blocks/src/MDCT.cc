#include "audio_node.h"
#include "dsp_cosine.h"

namespace NV {

// The MDCT of each frame of LENGTH values together with the frame before it
// (zeros before the first), windowed: frames are computed in order.
class MDCT : public FrameNode {
   dsp::Mdct mdct;

 public:
   MDCT(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), mdct(lengthParameter(*this, params, "LENGTH")) {
      inOrder = true;
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      requireFrameLength(*this, *x, mdct.length());
      RCPtr<Vector<float>> y = newFrame(mdct.length());
      mdct.process(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forMDCT =
    Node::addFactory("MDCT", new NodeFactory<MDCT>("MDCT")) + Node::addXPM("MDCT", nullptr);

}  // namespace NV
