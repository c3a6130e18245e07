#ifndef NV_FUZZY_MIN_MAX_MODELS_H
#define NV_FUZZY_MIN_MAX_MODELS_H

#include "FuzzyModel.h"

namespace NV {

// Min/max inference: the minimum of a rule's degrees, the maximum of the
// strengths reaching a function, and per output set the mean of its
// functions' centroids weighted by their activated areas.
class GenericModel : public FuzzyModel {
 public:
   using FuzzyModel::FuzzyModel;

   float conjunction(Vector<float> &values) override { return minimumConjunction(values); }
   float disjunction(Vector<float> &values) override { return maximumDisjunction(values); }
   Vector<float> &defuzzification() override { return centroidDefuzzification(); }

   void printOn(std::ostream &out) const override { printModel(out, "GenericModel"); }
   void readFrom(std::istream &in) override { readModel(in, "GenericModel"); }
   ObjectRef clone() override { return ObjectRef(new GenericModel(*this)); }
};

// The same model, with a third output "OUTPUT_SETS": copies of the output
// sets after the evaluation, each function carrying its activation.
class InferenceModel : public FuzzyModel {
   int outputSetsID = -1;

 public:
   InferenceModel(std::string nodeName, const ParameterSet &params);
   InferenceModel() = default;
   InferenceModel(const InferenceModel &other) : FuzzyModel(other) {}

   float conjunction(Vector<float> &values) override { return minimumConjunction(values); }
   float disjunction(Vector<float> &values) override { return maximumDisjunction(values); }
   Vector<float> &defuzzification() override { return centroidDefuzzification(); }

   void calculate(int output_id, int count, Buffer &out) override;
   void printOn(std::ostream &out) const override { printModel(out, "InferenceModel"); }
   void readFrom(std::istream &in) override { readModel(in, "InferenceModel"); }
   ObjectRef clone() override { return ObjectRef(new InferenceModel(*this)); }
};

}  // namespace NV

#endif
