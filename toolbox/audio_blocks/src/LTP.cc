/*
 * Searches each frame for its best long-term predictor and emits the result as a two-element
 * frame. The search also gets the previous input frame, since a lag reaches back before the
 * current frame's start.
 */
#include "audio_node.h"
#include "dsp_ltp.h"

namespace NV {

// Pitch prediction of each frame over lags START to END: [gain, lag].
class LTP : public FrameNode {
   IndexRange lags;

 public:
   LTP(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), lags(rangeParameters(*this, params)) {
      // Checked once here, so the search always gets an ordered range; START = END = 8 passes and
      // leaves a single lag.
      if (lags.first < 8 || lags.last < lags.first) refuseFor(*this, "LTP needs 8 <= START <= END");
      inputsCache[inputID].lookBack = 1;
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const NeighbourFrame previous = count > 0 ? NeighbourFrame(getInput(inputID, count - 1)) : NeighbourFrame();
      const dsp::PitchPredictor best =
          asNodeFailure(*this, [&] { return dsp::longTermPredictor(*x, *previous, lags.first, lags.last); });
      RCPtr<Vector<float>> y = newFrame(2);
      (*y)[0] = best.gain;
      (*y)[1] = static_cast<float>(best.lag);
      out[count] = y;
   }
};

static int dummy_initializer_forLTP =
    Node::addFactory("LTP", new NodeFactory<LTP>("LTP")) + Node::addXPM("LTP", nullptr);

}  // namespace NV
