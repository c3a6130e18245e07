#include <algorithm>
#include <vector>

#include "audio_node.h"
#include "dsp_ltp.h"

namespace NV {

// Constant FIR coefficients: a Hamming-windowed sinc low-pass of LENGTH taps
// with cut-off THETA (a fraction of half the sampling rate); NODC removes
// its DC, HP makes it a high-pass.
class LPFilter : public Node {
   int outputID;
   ObjectRef coefficients;

 public:
   LPFilter(std::string nodeName, const ParameterSet &params) : Node(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      const int length = lengthParameter(*this, params, "LENGTH", 2);
      const float theta = dereference_cast<float>(params.get("THETA"));
      const std::vector<float> h = dsp::lowPassDesign(length, theta, params.exist("NODC"), params.exist("HP"));
      auto *v = new Vector<float>(h.size());
      std::copy(h.begin(), h.end(), v->begin());
      coefficients = ObjectRef(v);
   }

   ObjectRef getOutput(int output_id, int) override {
      if (output_id != outputID) refuseFor(*this, "LPFilter: Unknown output id");
      return coefficients;
   }
};

static int dummy_initializer_forLPFilter =
    Node::addFactory("LPFilter", new NodeFactory<LPFilter>("LPFilter")) + Node::addXPM("LPFilter", nullptr);

}  // namespace NV
