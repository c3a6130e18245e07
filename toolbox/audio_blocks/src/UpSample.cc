/*
 * Stretches each frame by a whole factor fixed at construction, treating every frame separately.
 */
#include "audio_node.h"
#include "dsp_rate.h"

namespace NV {

// FACTOR - 1 zeros after every sample, without filtering.
class UpSample : public FrameNode {
   int factor;

 public:
   UpSample(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), factor(lengthParameter(*this, params, "FACTOR")) {}

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      // The limit is divided rather than the size multiplied, so the test itself can't overflow.
      // Rounding down loses nothing: with a limit of 10 and FACTOR 3, 3 samples pass and 4 would
      // make 12.
      if (x->size() > static_cast<std::size_t>(dsp::kMaxLength / factor)) refuseFor(*this, "Up-sampled frame too long");
      RCPtr<Vector<float>> y = newFrame(x->size() * static_cast<std::size_t>(factor));
      dsp::upSample(*x, factor, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forUpSample =
    Node::addFactory("UpSample", new NodeFactory<UpSample>("UpSample")) + Node::addXPM("UpSample", nullptr);

}  // namespace NV
