#include "Node.h"

namespace NV {

// The same object, its parameter VALUE, at every frame.
class Constant : public Node {
   ObjectRef value;

 public:
   Constant(std::string nodeName, const ParameterSet &params)
       : Node(std::move(nodeName), params), value(params.get("VALUE")) {
      addOutput("VALUE");
   }

   ObjectRef getOutput(int, int) override { return value; }
};

static int dummy_initializer_forConstant =
    Node::addFactory("Constant", new NodeFactory<Constant>("Constant")) + Node::addXPM("Constant", nullptr);

}  // namespace NV
