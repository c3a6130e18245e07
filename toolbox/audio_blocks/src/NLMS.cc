#include <algorithm>
#include <vector>

#include "audio_node.h"
#include "dsp_nlms.h"

namespace NV {

// An adaptive FIR filter on INPUT whose output follows REF: the output is the
// filter's running estimate of REF. Its weights carry from frame to frame,
// and the last FILTER_LENGTH - 1 samples of the previous input frame feed the
// start of each frame.
class NLMS : public BufferedNode {
   int inputID;
   int refID;
   int outputID;
   int taps;
   std::vector<float> weights;
   dsp::NlmsSettings settings;
   float power = dsp::kNlmsInitialPower;
   std::vector<float> extended;  // history then the frame; kept to spare an allocation per frame

   void restart() {
      std::fill(weights.begin(), weights.end(), 0.0f);
      power = dsp::kNlmsInitialPower;
   }

 public:
   NLMS(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inOrder = true;
      inputID = addInput("INPUT");
      refID = addInput("REF");
      outputID = addOutput("OUTPUT");
      taps = lengthParameter(*this, params, "FILTER_LENGTH");
      settings.step = dereference_cast<float>(params.get("ALPHA"));
      settings.smoothing = dereference_cast<float>(params.get("BETA"));
      settings.exponent = dereference_cast<float>(params.get("POWER"));
      weights.assign(static_cast<std::size_t>(taps), 0.0f);
      inputsCache[inputID].lookBack = 1;
   }

   void initialize() override {
      restart();
      BufferedNode::initialize();
   }

   void reset() override {
      BufferedNode::reset();
      restart();
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const InputFrame ref(getInput(refID, count));
      const std::size_t n = x->size(), history = static_cast<std::size_t>(taps - 1);
      if (ref->size() < n) refuseFor(*this, "REF frame shorter than the INPUT frame");
      if (history > n) refuseFor(*this, "FILTER_LENGTH longer than the INPUT frame plus 1");
      extended.assign(history + n, 0.0f);
      if (count > 0) {
         // Frames come in order, so the previous one passed the check above.
         const InputFrame previous(getInput(inputID, count - 1));
         std::copy(previous->end() - static_cast<std::ptrdiff_t>(history), previous->end(), extended.begin());
      }
      std::copy(x->begin(), x->end(), extended.begin() + static_cast<std::ptrdiff_t>(history));
      RCPtr<Vector<float>> y = newFrame(n);
      dsp::nlmsFilter(extended, *ref, *y, weights, power, settings);
      out[count] = y;
   }
};

static int dummy_initializer_forNLMS =
    Node::addFactory("NLMS", new NodeFactory<NLMS>("NLMS")) + Node::addXPM("NLMS", nullptr);

}  // namespace NV
