#ifndef NV_FUZZY_MODEL_H
#define NV_FUZZY_MODEL_H

#include <iostream>
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "FuzzyFunction.h"
#include "FuzzySet.h"
#include "Vector.h"

namespace NV {

// A fuzzy inference model: input and output sets and the rules between them.
// Evaluating crisp inputs fuzzifies each on the functions the rules name,
// takes each rule's strength as the conjunction of its degrees, each output
// function's activation as the disjunction of the strengths that reach it,
// and defuzzifies every output set into one crisp value.
//
// As a node it is rebuilt from copies of its inputs at every call; as a value
// (its "MODEL" output, or read from text) it keeps its sets and rules.
class FuzzyModel : public BufferedNode {
 public:
   static constexpr int FUZZY_INPUT_SET = 0;
   static constexpr int FUZZY_OUTPUT_SET = 1;

 protected:
   int rulesID = -1, antecedentSetsID = -1, consequentSetsID = -1, inputID = -1;
   int outputID = -1, modelID = -1;

   // A rule's pair resolved: the function, kept alive with its handle, and
   // the position of its set among the input (or output) sets.
   struct Binding {
      ObjectRef held;
      FuzzyFunction *function;
      std::size_t set;
   };

   Vector<ObjectRef> rules;
   Vector<ObjectRef> inputSets;
   Vector<ObjectRef> outputSets;
   // One list per rule, in rule order.
   std::vector<std::vector<Binding>> antecedents;
   std::vector<std::vector<Binding>> consequents;
   Vector<float> result;
   // Working space of evaluate, kept to spare allocations.
   Vector<float> memberships;

   // Empties the rules, the sets and the bindings.
   void clear();

 public:
   FuzzyModel(std::string nodeName, const ParameterSet &params);
   FuzzyModel();
   FuzzyModel(const FuzzyModel &other);

   // Adds set itself, not a copy, to the kind's sets.
   void add_fuzzy_set(ObjectRef set, int kind);
   // The first set of the kind called setName, or null.
   FuzzySet *find_set_named(const std::string &setName, int kind);
   // Numbers the rule, resolves its pairs and adds it. A rule that names an
   // unknown set or function, or more antecedents than there are input sets,
   // is refused and leaves the model as it was.
   void add_fuzzy_rule(ObjectRef rule);
   // Refuses a rule count other than the product of the input sets' sizes.
   void verify_rules();

   // One crisp value per output set; inputs holds one value per input set.
   virtual Vector<float> &evaluate(Vector<float> &inputs);
   virtual float conjunction(Vector<float> &values) = 0;
   virtual float disjunction(Vector<float> &values) = 0;
   virtual Vector<float> &defuzzification() = 0;

   // The node reset: an empty model, and no frame kept.
   void reset() override;
   void calculate(int output_id, int count, Buffer &out) override;

   Vector<ObjectRef> &get_input_sets() { return inputSets; }
   Vector<ObjectRef> &get_output_sets() { return outputSets; }
   Vector<ObjectRef> &get_rules() { return rules; }

   void print_sets(std::ostream &out) const;
   void print_rules(std::ostream &out) const;

 protected:
   // The text form of the concrete models: type word, sets and rules.
   void printModel(std::ostream &out, const std::string &type) const;
   void readModel(std::istream &in, const std::string &type);

   // The operators of min/max inference.
   static float minimumConjunction(Vector<float> &values);
   static float maximumDisjunction(Vector<float> &values);
   // Per output set, the mean of its functions' centroids weighted by their
   // activated areas.
   Vector<float> &centroidDefuzzification();
};

}  // namespace NV

#endif
