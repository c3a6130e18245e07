#include "TriangularFunction.h"

namespace NV {

// The value class lives with the kernels, which register its object type.
static int dummy_initializer_forTriangularFunction =
    Node::addFactory("TriangularFunction", new NodeFactory<TriangularFunction>("TriangularFunction")) + Node::addXPM("TriangularFunction", nullptr);

}  // namespace NV
