#include "min_max_models.h"

namespace NV {

static int dummy_initializer_forGenericModel =
    Node::addFactory("GenericModel", new NodeFactory<GenericModel>("GenericModel")) +
    Node::addXPM("GenericModel", nullptr) +
    Object::addObjectType<GenericModel>("GenericModel", new ObjectFactory<GenericModel>("GenericModel"));

}  // namespace NV
