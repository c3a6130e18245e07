#include <cmath>
#include <vector>

#include "audio_node.h"
#include "dsp_lsp.h"

namespace NV {

// The predictor of p + 1 values whose line-spectral pairs (radians) are the
// p input values.
class LSP2LPC : public FrameNode {
 public:
   using FrameNode::FrameNode;

   void calculate(int, int count, Buffer &out) override {
      const InputFrame lsp(getInput(inputID, count));
      if (lsp->size() < 2 || lsp->size() > dsp::kMaxLspOrder) refuseFor(*this, "Line-spectral pairs: need 2 to 256 values");
      std::vector<float> x(lsp->size());
      for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos((*lsp)[i]);
      RCPtr<Vector<float>> y = newFrame(x.size() + 1);
      dsp::lspToLpc(x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forLSP2LPC =
    Node::addFactory("LSP2LPC", new NodeFactory<LSP2LPC>("LSP2LPC")) + Node::addXPM("LSP2LPC", nullptr);

}  // namespace NV
