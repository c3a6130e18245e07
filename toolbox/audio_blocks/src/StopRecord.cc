#include "audio_node.h"
#include "net_types.h"

namespace NV {

// Whether recording goes on: true until TIMEOUT inactive frames have been
// counted after at least START active ones, then false until reset.
class StopRecord : public FrameNode {
   int timeout;
   int silentFrames = 0;
   bool recording = true;
   int start;
   int activeFrames = 0;

 public:
   StopRecord(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params),
         timeout(dereference_cast<int>(params.get("TIMEOUT"))),
         start(optionalParameter<int>(params, "START", 1)) {
      // The counts carry from each frame to the next.
      inOrder = true;
   }

   void reset() override {
      recording = true;
      silentFrames = 0;
      activeFrames = 0;
      BufferedNode::reset();
   }

   void calculate(int, int count, Buffer &out) override {
      if (dereference_cast<bool>(getInput(inputID, count))) {
         ++activeFrames;
         silentFrames = 0;
      } else if (activeFrames >= start) {
         ++silentFrames;
      }
      if (silentFrames >= timeout) recording = false;
      out[count] = recording ? TrueObject : FalseObject;
   }
};

static int dummy_initializer_forStopRecord =
    Node::addFactory("StopRecord", new NodeFactory<StopRecord>("StopRecord")) + Node::addXPM("StopRecord", nullptr);

}  // namespace NV
