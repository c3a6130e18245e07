#include <cmath>

#include "audio_node.h"
#include "dsp_lsp.h"

namespace NV {

// The line-spectral pairs (radians, increasing) of a predictor of p + 1
// values; a pair whose root is not found reads pi.
class LPC2LSP : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame a(getInput(inputID, count));
      if (a->empty()) refuseFor(*this, "Empty predictor");
      RCPtr<Vector<float>> y = newFrame(a->size() - 1);
      asNodeFailure(*this, [&] { dsp::lpcToLsp(*a, *y, 7, 0.001f); });
      for (float &v : *y) v = std::acos(v);
      out[count] = y;
   }
};

static int dummy_initializer_forLPC2LSP =
    Node::addFactory("LPC2LSP", new NodeFactory<LPC2LSP>("LPC2LSP")) + Node::addXPM("LPC2LSP", nullptr);

}  // namespace NV
