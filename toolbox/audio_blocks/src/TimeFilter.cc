#include <algorithm>
#include <sstream>
#include <vector>

#include "audio_node.h"
#include "dsp_filter.h"

namespace NV {

// A fixed FIR/IIR filter run along the frames, separately for each of the
// first LENGTH elements: y_k = sum_j b[j] x_(k+D-j) - sum_(j>=1) a[j] y_(k-j),
// D being the look-ahead.
class TimeFilter : public FrameNode {
   int length;
   std::vector<float> fir;
   std::vector<float> iir;

   // A coefficient text "<Vector ...>" of at least one value; anything else
   // would leave a filter that silently outputs zeros.
   std::vector<float> coefficients(const ParameterSet &params, const std::string &name) {
      std::istringstream text(object_cast<String>(params.get(name)));
      Vector<float> values;
      try {
         text >> values;
      } catch (BaseException *e) {
         delete e;
         refuseFor(*this, name + " is not a vector of coefficients");
      }
      if (values.empty()) refuseFor(*this, name + " holds no coefficient");
      return {values.begin(), values.end()};
   }

 public:
   TimeFilter(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, params.exist("INPUTLENGTH") ? "INPUTLENGTH" : "LENGTH");
      fir = coefficients(params, "FIR");
      iir = coefficients(params, "IIR");
      if (params.exist("LOOKAHEAD")) inputsCache[inputID].lookAhead = reachParameter(*this, params, "LOOKAHEAD");
      inputsCache[inputID].lookBack = std::max(0, static_cast<int>(fir.size()) - inputsCache[inputID].lookAhead - 1);
   }

   void initialize() override {
      outputs[outputID].lookBack += static_cast<int>(iir.size()) - 1;
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &out) override {
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      std::fill(y->begin(), y->end(), 0.0f);
      const int ahead = inputsCache[inputID].lookAhead;
      for (int j = 0; j < static_cast<int>(fir.size()) && count + ahead - j >= 0; ++j) {
         const InputFrame x(getInput(inputID, count + ahead - j));
         requireFrameLength(*this, *x, length);
         dsp::addScaled(*y, *x, fir[j]);
      }
      for (int j = 1; j <= std::min(static_cast<int>(iir.size()) - 1, count); ++j)
         dsp::addScaled(*y, object_cast<Vector<float>>(getOutput(outputID, count - j)), -iir[j]);
      out[count] = y;
   }
};

static int dummy_initializer_forTimeFilter =
    Node::addFactory("TimeFilter", new NodeFactory<TimeFilter>("TimeFilter")) + Node::addXPM("TimeFilter", nullptr);

}  // namespace NV
