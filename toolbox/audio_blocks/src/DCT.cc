#include <optional>

#include "audio_node.h"
#include "dsp_cosine.h"

namespace NV {

// The orthonormal type-II DCT of the first LENGTH values of each frame:
// through the real DFT (FAST, the default), or by a table of coefficients
// that can give OUTPUTLENGTH values.
class DCT : public FrameNode {
   int length;
   std::optional<dsp::FastDct> fast;
   std::optional<dsp::TableDct> table;

 public:
   DCT(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH");
      const bool useFast = optionalParameter<bool>(params, "FAST", true);
      int outputLength = length;
      if (params.exist("OUTPUTLENGTH")) {
         if (useFast) refuseFor(*this, "OUTPUTLENGTH can only be specified if FAST=false");
         outputLength = lengthParameter(*this, params, "OUTPUTLENGTH");
      }
      asNodeFailure(*this, [&] {
         if (useFast)
            fast.emplace(length);
         else
            table.emplace(length, outputLength);
      });
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      requireFrameLength(*this, *x, length);
      RCPtr<Vector<float>> y = newFrame(fast ? length : table->outputs());
      if (fast)
         fast->transform(*x, *y);
      else
         table->transform(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forDCT =
    Node::addFactory("DCT", new NodeFactory<DCT>("DCT")) + Node::addXPM("DCT", nullptr);

}  // namespace NV
