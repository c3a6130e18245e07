#include "min_max_models.h"

namespace NV {

InferenceModel::InferenceModel(std::string nodeName, const ParameterSet &params)
    : FuzzyModel(std::move(nodeName), params) {
   outputSetsID = addOutput("OUTPUT_SETS");
}

void InferenceModel::calculate(int output_id, int count, Buffer &out) {
   FuzzyModel::calculate(output_id, count, out);
   if (output_id != outputSetsID) return;
   Vector<ObjectRef> *sets = Vector<ObjectRef>::alloc(outputSets.size());
   ObjectRef held(sets);
   for (std::size_t i = 0; i < outputSets.size(); i++) (*sets)[i] = outputSets[i]->clone();
   out[count] = held;
}

static int dummy_initializer_forInferenceModel =
    Node::addFactory("InferenceModel", new NodeFactory<InferenceModel>("InferenceModel")) +
    Node::addXPM("InferenceModel", nullptr) +
    Object::addObjectType<InferenceModel>("InferenceModel", new ObjectFactory<InferenceModel>("InferenceModel"));

}  // namespace NV
