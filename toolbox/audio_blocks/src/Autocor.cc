/*
 * Turns each input frame into a frame of autocorrelation values, one per lag. The constructor
 * fixes the lag range and the options, and calculate then works from the current frame and, if
 * asked, the one before it, with no state carried between calls.
 */
#include <numeric>

#include "audio_node.h"
#include "dsp_lpc.h"

namespace NV {

// Autocorrelation lags START to END of each frame, optionally continued into
// the previous frame and normalised by the frame's energy.
class Autocor : public FrameNode {
   IndexRange lags;
   bool continuous;
   bool normalize;
   bool normalize2;

 public:
   Autocor(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), lags(rangeParameters(*this, params)) {
      if (lags.last < lags.first || lags.last >= dsp::kMaxLength) refuseFor(*this, "END must lie between START and a frame length");
      continuous = optionalParameter<bool>(params, "CONTINUOUS", false);
      normalize = optionalParameter<bool>(params, "NORMALIZE", false);
      normalize2 = optionalParameter<bool>(params, "NORMALIZE2", false);
      // calculate asks for frame count - 1, so the input must keep one past frame.
      if (continuous) inputsCache[inputID].lookBack = 1;
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const NeighbourFrame previous = continuous && count > 0 ? NeighbourFrame(getInput(inputID, count - 1)) : NeighbourFrame();
      // Both ends count: lags 2 to 5 give 4 values. The constructor's range check keeps this size
      // at least 1.
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(lags.last - lags.first + 1));
      asNodeFailure(*this, [&] { dsp::autocorrRange(*x, *previous, lags.first, lags.last, *y); });
      // The energy is the current frame's sum of squares, even when the previous frame feeds the
      // lags.
      if (normalize) dsp::normalizeByEnergy(*y, std::inner_product(x->begin(), x->end(), x->begin(), 0.0f));
      if (normalize2) dsp::subtractHalfLag(*y);
      out[count] = y;
   }
};

static int dummy_initializer_forAutocor =
    Node::addFactory("Autocor", new NodeFactory<Autocor>("Autocor")) + Node::addXPM("Autocor", nullptr);

}  // namespace NV
