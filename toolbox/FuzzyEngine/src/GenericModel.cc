#include "min_max_models.h"

namespace NV {

// The value class lives with the kernels, which register its object type.
static int dummy_initializer_forGenericModel =
    Node::addFactory("GenericModel", new NodeFactory<GenericModel>("GenericModel")) + Node::addXPM("GenericModel", nullptr);

}  // namespace NV
