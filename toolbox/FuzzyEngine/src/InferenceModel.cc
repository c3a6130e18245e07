#include "min_max_models.h"

namespace NV {

// The value class lives with the kernels, which register its object type.
static int dummy_initializer_forInferenceModel =
    Node::addFactory("InferenceModel", new NodeFactory<InferenceModel>("InferenceModel")) + Node::addXPM("InferenceModel", nullptr);

}  // namespace NV
