#include <vector>

#include "audio_node.h"
#include "dsp_lpc.h"

namespace NV {

// The predictor of OUTPUTLENGTH - 1 order of each frame, by autocorrelation,
// an optional lag window and Levinson-Durbin; RADIUS shrinks its poles.
class LPC : public FrameNode {
   float radius;
   std::vector<float> window, ac, ref;

 public:
   LPC(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      const int length = lengthParameter(*this, params, "OUTPUTLENGTH");
      radius = optionalValue<float>(params, "RADIUS").value_or(1.0f);
      window = dsp::lagWindow(length, optionalValue<float>(params, "LAG_THETA"));
      ac.resize(window.size());
      ref.resize(window.size());
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      RCPtr<Vector<float>> y = newFrame(window.size());
      dsp::lpcOfFrame(*x, window, radius, ac, ref, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forLPC =
    Node::addFactory("LPC", new NodeFactory<LPC>("LPC")) + Node::addXPM("LPC", nullptr);

}  // namespace NV
