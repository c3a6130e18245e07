#include "BufferedNode.h"
#include "NodeFactory.h"
#include "Vector.h"

namespace NV {

// Picks the first source of a list (itself, not a copy), or nil when the
// list is empty.
class TrackingDecision3D : public BufferedNode {
   int inputID, outputID;

 public:
   TrackingDecision3D(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      outputID = addOutput("OUTPUT");
      inOrder = true;
   }

   void calculate(int, int count, Buffer &out) override {
      const RCPtr<Vector<ObjectRef>> in = getInput(inputID, count);
      out[count] = in->empty() ? nilObject : (*in)[0];
   }
};

static int dummy_initializer_forTrackingDecision3D =
    Node::addFactory("TrackingDecision3D", new NodeFactory<TrackingDecision3D>("TrackingDecision3D")) +
    Node::addXPM("TrackingDecision3D", nullptr);

}  // namespace NV
