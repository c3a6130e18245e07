#include "running_mean_node.h"

namespace NV {

// Subtracts the mean of every frame seen since the start.
class GCMS : public RunningMeanNode {
 protected:
   bool counts(int) override { return true; }

 public:
   using RunningMeanNode::RunningMeanNode;
};

static int dummy_initializer_forGCMS =
    Node::addFactory("GCMS", new NodeFactory<GCMS>("GCMS")) + Node::addXPM("GCMS", nullptr);

}  // namespace NV
