#include "NodeFactory.h"
#include "gain_node.h"

namespace NV {

// EqualGains under the name the 3-D documents use.
class EqualGains3D : public GainNode {
 public:
   using GainNode::GainNode;
};

static int dummy_initializer_forEqualGains3D =
    Node::addFactory("EqualGains3D", new NodeFactory<EqualGains3D>("EqualGains3D")) +
    Node::addXPM("EqualGains3D", nullptr);

}  // namespace NV
