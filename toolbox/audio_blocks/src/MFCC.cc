/*
 * Turns raw sample frames into cepstral coefficients through a dsp::MfccAnalyser. The constructor
 * reads only the two lengths; initialize reads the other parameters and builds the analyser, and
 * calculate then runs it on one frame at a time.
 */
#include <memory>

#include "audio_node.h"
#include "dsp_mel.h"

namespace NV {

// Mel-frequency cepstral coefficients of raw frames of INPUTLENGTH samples:
// window, power spectrum, OUTPUTLENGTH mel filters from LOW to HIGH, log and
// cosine transform, all in one node.
class MFCC : public FrameNode {
   int inputLength;
   int outputLength;
   // Null until initialize has run, so calculate must not be called before it.
   std::unique_ptr<dsp::MfccAnalyser> analyser;

 public:
   // The try covers the whole constructor, so an exception from the FrameNode base is caught as
   // well as one from the length parameters.
   MFCC(std::string nodeName, const ParameterSet &params) try : FrameNode(std::move(nodeName), params) {
      inputLength = lengthParameter(*this, params, "INPUTLENGTH");
      outputLength = lengthParameter(*this, params, "OUTPUTLENGTH");
   } catch (BaseException *e) {
      throw chainNodeError(e, nullptr, "Exception caught in MFCC constructor", __FILE__, __LINE__);
   }

   void initialize() override {
      BufferedNode::initialize();
      const std::string window = object_cast<String>(parameters.get("WINDOW"));
      const int sampling = dereference_cast<int>(parameters.get("SAMPLING"));
      const int high = dereference_cast<int>(parameters.get("HIGH"));
      const int low = dereference_cast<int>(parameters.get("LOW"));
      // Both the window name lookup and the construction run inside asNodeFailure, so either
      // failure goes through it.
      analyser = asNodeFailure(*this, [&] {
         const dsp::WindowType type = dsp::windowTypeFromName(window, dsp::kMfccWindows);
         return std::make_unique<dsp::MfccAnalyser>(inputLength, outputLength, type, sampling, low, high);
      });
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      requireFrameSize(*this, *x, static_cast<std::size_t>(inputLength), "Size of input != size of window");
      RCPtr<Vector<float>> y = newFrame(outputLength);
      analyser->compute(*x, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forMFCC =
    Node::addFactory("MFCC", new NodeFactory<MFCC>("MFCC")) + Node::addXPM("MFCC", nullptr);

}  // namespace NV
