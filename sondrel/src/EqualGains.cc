#include "NodeFactory.h"
#include "gain_node.h"

namespace NV {

// Scales each channel of an array's frames by its own gain.
class EqualGains : public GainNode {
 public:
   using GainNode::GainNode;
};

static int dummy_initializer_forEqualGains =
    Node::addFactory("EqualGains", new NodeFactory<EqualGains>("EqualGains")) + Node::addXPM("EqualGains", nullptr);

}  // namespace NV
