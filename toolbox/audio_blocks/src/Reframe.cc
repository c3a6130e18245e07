#include "audio_node.h"
#include "dsp_assembly.h"

namespace NV {

// Cuts the sample stream carried by the input frames, whatever their
// lengths, into frames of LENGTH samples starting ADVANCE samples apart.
class Reframe : public FrameNode {
   // Empty input frames in a row that one output frame may wait through:
   // beyond that the stream is taken to have no samples left.
   static constexpr int maxEmptyFrames = 1 << 16;

   int length;
   int advance;
   dsp::Reframer stream;
   int nextInput = 0;

 public:
   Reframe(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params),
         length(lengthParameter(*this, params, "LENGTH")),
         advance(lengthParameter(*this, params, "ADVANCE")),
         stream(static_cast<std::size_t>(length), static_cast<std::size_t>(advance)) {
      inputsCache[inputID].lookAhead = 1;
      inputsCache[inputID].lookBack = 1;
      inOrder = true;
   }

   void reset() override {
      stream.restart();
      nextInput = 0;
      BufferedNode::reset();
   }

   void calculate(int, int count, Buffer &out) override {
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      for (int empty = 0; stream.wantsInput();) {
         const InputFrame x(getInput(inputID, nextInput++));
         empty = x->empty() ? empty + 1 : 0;
         if (empty > maxEmptyFrames) refuseFor(*this, "Input frames stay empty");
         stream.feed(*x);
      }
      stream.take(*y);
      out[count] = y;
   }
};

static int dummy_initializer_forReframe =
    Node::addFactory("Reframe", new NodeFactory<Reframe>("Reframe")) + Node::addXPM("Reframe", nullptr);

}  // namespace NV
