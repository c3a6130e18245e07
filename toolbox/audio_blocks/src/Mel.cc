/*
 * Reduces power spectra to mel filter energies. The lengths are read at construction, the filter
 * bank is built from them and the frequency parameters in initialize, and calculate applies that
 * bank unchanged to each frame.
 */
#include <vector>

#include "audio_node.h"
#include "dsp_mel.h"

namespace NV {

// The energies of OUTPUTLENGTH triangular filters, evenly spaced on the mel
// scale from LOW to HIGH, over a power spectrum of INPUTLENGTH bins.
class Mel : public FrameNode {
   int inputLength;
   int outputLength;
   // Empty until initialize fills it, and replaced as a whole each time initialize runs.
   std::vector<dsp::MelFilter> bank;

 public:
   Mel(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inputLength = lengthParameter(*this, params, "INPUTLENGTH");
      outputLength = lengthParameter(*this, params, "OUTPUTLENGTH");
   }

   void initialize() override {
      BufferedNode::initialize();
      const dsp::MelBankParams bankParams{inputLength, outputLength, dereference_cast<int>(parameters.get("SAMPLING")),
                                          dereference_cast<int>(parameters.get("LOW")),
                                          dereference_cast<int>(parameters.get("HIGH"))};
      bank = asNodeFailure(*this, [&] { return dsp::makeMelFilterBank(bankParams, dsp::MelLayout::Mel); });
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      // The bank was laid out for exactly inputLength bins, so a frame of another size is refused
      // before the filters index into it.
      requireFrameSize(*this, *x, static_cast<std::size_t>(inputLength), "Input size mismatch");
      // One output value per filter, sized from the bank itself.
      RCPtr<Vector<float>> y = newFrame(bank.size());
      dsp::applyMelFilterBank(bank, *x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forMel =
    Node::addFactory("Mel", new NodeFactory<Mel>("Mel")) + Node::addXPM("Mel", nullptr);

}  // namespace NV
