#include <vector>

#include "audio_node.h"
#include "dsp_lpc.h"

namespace NV {

// The predictor of OUTPUTLENGTH - 1 order whose autocorrelation is taken
// from a power spectrum of INPUTLENGTH bins.
class PS2LPC : public FrameNode {
   int inputLength;
   std::vector<float> window, ac, ref;

 public:
   PS2LPC(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inputLength = lengthParameter(*this, params, "INPUTLENGTH");
      const int outputLength = lengthParameter(*this, params, "OUTPUTLENGTH");
      // Levinson-Durbin reads lags up to the order, and the spectrum gives 2N.
      if (outputLength > 2 * inputLength) refuseFor(*this, "OUTPUTLENGTH exceeds twice INPUTLENGTH");
      window = dsp::lagWindow(2 * inputLength, optionalValue<float>(params, "LAG_THETA"));
      ac.resize(window.size());
      ref.resize(static_cast<std::size_t>(outputLength));
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (x->size() != static_cast<std::size_t>(inputLength)) refuseFor(*this, "Input length mismatch");
      RCPtr<Vector<float>> y = newFrame(ref.size());
      dsp::lpcOfPowerSpectrum(*x, window, ac, ref, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forPS2LPC =
    Node::addFactory("PS2LPC", new NodeFactory<PS2LPC>("PS2LPC")) + Node::addXPM("PS2LPC", nullptr);

}  // namespace NV
