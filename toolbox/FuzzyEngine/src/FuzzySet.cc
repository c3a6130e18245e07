#include "FuzzySet.h"

namespace NV {

// The value class lives with the kernels, which register its object type.
static int dummy_initializer_forFuzzySet =
    Node::addFactory("FuzzySet", new NodeFactory<FuzzySet>("FuzzySet")) + Node::addXPM("FuzzySet", nullptr);

}  // namespace NV
