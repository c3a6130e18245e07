#include "TrapezoidalFunction.h"

namespace NV {

// The value class lives with the kernels, which register its object type.
static int dummy_initializer_forTrapezoidalFunction =
    Node::addFactory("TrapezoidalFunction", new NodeFactory<TrapezoidalFunction>("TrapezoidalFunction")) + Node::addXPM("TrapezoidalFunction", nullptr);

}  // namespace NV
