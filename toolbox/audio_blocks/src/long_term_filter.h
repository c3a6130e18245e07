#ifndef NV_LONG_TERM_FILTER_H
#define NV_LONG_TERM_FILTER_H

#include <span>

#include "audio_node.h"
#include "dsp_ltp.h"

namespace NV {

// A long-term filter driven by [gain, lag] frames on FILTER; the lag comes
// from the data, so it is checked against every frame.
class LongTermFilter : public FramePair {
 protected:
   int outputID = 0;

   // Filters x with the FILTER frame of count, given the frame that supplies
   // the past: the input's for the error filter, the output's for synthesis.
   RCPtr<Vector<float>> filtered(int count, const Vector<float> &x, std::span<const float> past, bool synthesis) {
      const InputFrame filter(getInput(secondID, count));
      RCPtr<Vector<float>> y = newFrame(x.size());
      asNodeFailure(*this, [&] {
         const int lag = dsp::filterLag(*filter, x.size());
         dsp::longTermFilter(x, past, synthesis ? (*filter)[0] : -(*filter)[0], lag, synthesis, *y);
      });
      return y;
   }

 public:
   LongTermFilter(std::string nodeName, const ParameterSet &params)
       : FramePair(std::move(nodeName), params, "INPUT", "FILTER") {}
};

}  // namespace NV

#endif
