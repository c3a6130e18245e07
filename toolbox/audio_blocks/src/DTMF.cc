#include "audio_node.h"
#include "dsp_generate.h"

namespace NV {

// Dual-tone keys: each frame holds the sum of the sines of its key's row and
// column frequencies. A key held over several frames gives one continuous
// tone; a new key starts both sines at phase 0.
class DTMF : public FrameNode {
   float gain;
   int length;
   int sampling;
   bool started = false;
   int lastKey[2] = {0, 0};
   double rowPhase = 0.0;
   double columnPhase = 0.0;

 public:
   DTMF(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      inOrder = true;
      gain = dereference_cast<float>(params.get("GAIN"));
      length = lengthParameter(*this, params, "LENGTH");
      sampling = lengthParameter(*this, params, "SAMPLING");
   }

   void calculate(int, int count, Buffer &out) override {
      const ObjectRef held = getInput(inputID, count);
      const Vector<int> &key = object_cast<Vector<int>>(held);
      // The indices pick table entries.
      if (key.size() < 2) refuseFor(*this, "The key needs a row and a column index");
      if (key[0] < 0 || key[0] > 3 || key[1] < 0 || key[1] > 3) refuseFor(*this, "Key index outside 0 to 3");
      if (!started || key[0] != lastKey[0] || key[1] != lastKey[1]) rowPhase = columnPhase = 0.0;
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      dsp::twoTones(*y, rowPhase, columnPhase, dsp::dtmfRowStep(key[0], sampling),
                    dsp::dtmfColumnStep(key[1], sampling), gain);
      out[count] = y;
      started = true;
      lastKey[0] = key[0];
      lastKey[1] = key[1];
   }
};

static int dummy_initializer_forDTMF =
    Node::addFactory("DTMF", new NodeFactory<DTMF>("DTMF")) + Node::addXPM("DTMF", nullptr);

}  // namespace NV
